/*
 * Routes bytes for the two standard streams through the platform layer, others straight to fwrite.
 */
#include "platform/report_stream.h"

#include "platform/system.h"

void stream_write(FILE* stream, const char* bytes, size_t length) {
  if (stream == stdout)
    system_write_standard_output(bytes, length);
  else if (stream == stderr)
    system_write_standard_error(bytes, length);
  else
    fwrite(bytes, 1, length, stream);
}
