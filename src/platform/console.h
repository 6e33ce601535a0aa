// The console: prompts go to standard output, answers come from standard input one line at a
// time, read with the same text rules as description files.
#pragma once

#include <cstddef>

// console_read_line's results besides a length.
constexpr int CONSOLE_INPUT_ENDED = -1;
constexpr int CONSOLE_INPUT_UTF16 = -2;

// What a command prints when standard input turned out to be UTF-16 text (the prompt before it
// has no line end).
constexpr const char CONSOLE_UTF16_ERROR[] =
    "\nError: standard input is UTF-16 text; give the answers as plain text\n";

// Flushes pending output, then reads the next piece of a line of standard input into line
// (at most size - 1 characters) and removes its line end. Returns the number of characters
// left in line, or CONSOLE_INPUT_ENDED when standard input had ended before a first character.
// continued is set when this piece is the rest of a line whose start an earlier read took.
// The first read of an input passes over a UTF-8 byte order mark that opens it (editors write
// one); an input that opens with a UTF-16 one cannot be answers, and that first read returns
// CONSOLE_INPUT_UTF16, every later one CONSOLE_INPUT_ENDED.
int console_read_line(char* line, int size, bool& continued);

// Whether the input was refused as UTF-16 text.
bool console_input_is_utf16();

// Standard input is read from this descriptor from now on (the tests feed their own input).
void console_attach_input(int fd);

// Makes sure descriptors 0, 1 and 2 are open (on the null device where one was closed), so
// that no file the program opens later can take the place of standard input, output or error
// and receive a message. Where the system has text-mode descriptors, standard input is put in
// binary mode, so that the text rules above alone decide what a CR or a Ctrl-Z means. Called
// once, before anything else.
void console_guard_descriptors();

// ---- for tools that run the questionnaire on answers of their own ----

// Standard input is these bytes (at most 64 KiB) from now on, then its end.
void console_attach_text(const char* bytes, size_t length);

// The number of reads (console_read_line calls) since the input was last attached, those that
// found the input ended included.
int console_reads();

// Sends standard output to the null device until console_restore_output, so that a tool's own
// output is not mixed with the questions it has the questionnaire ask.
void console_mute_output();
void console_restore_output();
