/* The floor for CREATE: reads standard input lines into heap blocks, then writes them to the
 * file named by the argument with CR LF line ends. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct block {
  struct block* next;
  char text[100];
};

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  struct block* head = NULL;
  struct block** tail = &head;
  char line[100];
  while (fgets(line, sizeof line, stdin) != NULL) {
    size_t n = strlen(line);
    if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
    struct block* b = malloc(sizeof *b);
    if (b == NULL) return 1;
    memcpy(b->text, line, n + 1);
    b->next = NULL;
    *tail = b;
    tail = &b->next;
  }
  FILE* out = fopen(argv[1], "w");
  if (out == NULL) return 1;
  for (struct block* b = head; b != NULL; b = b->next) {
    fputs(b->text, out);
    fputs("\r\n", out);
  }
  return fclose(out) == 0 ? 0 : 1;
}
