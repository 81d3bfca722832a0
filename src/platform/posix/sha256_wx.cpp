#include "platform/sha256.h"

#include <nettle/sha2.h>

namespace zv
{

// Nettle picks the processor's SHA instructions where there are any: hashing then
// runs at about the speed the kernel copies.
struct Sha256::State
{
    sha256_ctx ctx;
};

Sha256::Sha256() : m_state(new State)
{
    sha256_init(&m_state->ctx);
}

Sha256::~Sha256() = default;

void Sha256::Update(const void* data, std::size_t size)
{
    sha256_update(&m_state->ctx, size, static_cast<const std::uint8_t*>(data));
}

bool Sha256::Finish(unsigned char* digest)
{
    sha256_digest(&m_state->ctx, SHA256_DIGEST_SIZE, digest);
    return true;
}

} // namespace zv
