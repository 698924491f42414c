/*
 * Gives each store result a short fixed wording for the log, and "unknown" for a value outside the
 * enum.
 */
#include "foundation/SecretStore.h"

const char* secretResultText(ISecretStore::Result result)
{
    using Result = ISecretStore::Result;
    switch (result) {
    case Result::Ok:
        return "ok";
    case Result::NotFound:
        return "not found";
    case Result::Unavailable:
        return "no secret service";
    case Result::Failed:
        return "refused";
    }
    return "unknown";
}
