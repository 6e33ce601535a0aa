/* The floor for JOIN: reads each file named on the command line, drops CRs, splits lines at
 * 99 characters and keeps one heap block per line, as the format demands; nothing more. */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

struct block {
  struct block* next;
  char text[100];
};

int main(int argc, char** argv) {
  static char buf[65536];
  struct block* head = NULL;
  long lines = 0;
  for (int i = 1; i < argc; ++i) {
    int fd = open(argv[i], O_RDONLY);
    if (fd < 0) return 1;
    char line[100];
    int used = 0;
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
      for (ssize_t k = 0; k < n; ++k) {
        char c = buf[k];
        if (c == '\r') continue;
        line[used++] = c;
        if (c == '\n' || used == 99) {
          struct block* b = malloc(sizeof *b);
          if (b == NULL) return 1;
          memcpy(b->text, line, (size_t)used);
          b->text[used] = '\0';
          b->next = head;
          head = b;
          used = 0;
          ++lines;
        }
      }
    }
    close(fd);
  }
  return lines > 0 ? 0 : 1;
}
