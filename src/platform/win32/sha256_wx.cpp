#include "platform/sha256.h"

#include <windows.h>

#include <bcrypt.h>

namespace zv
{

// Windows' own hashing (CNG); a failure of the provider leaves the digest empty,
// which matches no file's.
struct Sha256::State
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = false;
};

Sha256::Sha256() : m_state(new State)
{
    m_state->ok =
        BCryptOpenAlgorithmProvider(&m_state->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) >=
            0 &&
        BCryptCreateHash(m_state->algorithm, &m_state->hash, nullptr, 0, nullptr, 0, 0) >= 0;
}

Sha256::~Sha256()
{
    if (m_state->hash)
        BCryptDestroyHash(m_state->hash);
    if (m_state->algorithm)
        BCryptCloseAlgorithmProvider(m_state->algorithm, 0);
}

void Sha256::Update(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (m_state->ok && size > 0)
    {
        ULONG piece = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
        m_state->ok =
            BCryptHashData(m_state->hash, const_cast<PUCHAR>(bytes), piece, 0) >= 0 && m_state->ok;
        bytes += piece;
        size -= piece;
    }
}

bool Sha256::Finish(unsigned char* digest)
{
    return m_state->ok && BCryptFinishHash(m_state->hash, digest, 32, 0) >= 0;
}

} // namespace zv
