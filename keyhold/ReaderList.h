// The smart-card readers of the PC/SC service.
#pragma once

#include <cstdint>

namespace keyhold {

// The statuses of helper_list_readers.
int32_t list_readers(char* buffer, uint32_t* length);

// A PC/SC result as the export reports it: the service's own codes as they
// are, other positive error numbers in their HRESULT form.
int32_t reader_status(long result);

} // namespace keyhold
