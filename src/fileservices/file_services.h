// The file services as a whole: wildcard listing, handle file access, and the error state with
// its queries and setter. Their operations never stop the program and never show anything;
// each leaves a file-service error code and gives its result in a return value, a caller's
// cell or caller storage.
#pragma once

#include "fileservices/error_state.h"
#include "fileservices/extended_fcb.h"
#include "fileservices/file_service_state.h"
#include "fileservices/handle_access.h"
#include "fileservices/name_buffer.h"
#include "platform/name_slot.h"
#include "fileservices/service_bracket.h"
#include "fileservices/wildcard_listing.h"
