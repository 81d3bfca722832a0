// The client's entry point; everything else lives in the app library so tests can use it.
#include "app/client_app.h"

wxIMPLEMENT_APP(ClientApp);
