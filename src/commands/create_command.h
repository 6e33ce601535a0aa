// The CREATE command: questionnaire, comment lines, then the new description file.
#pragma once

// Returns 0 when the file was written; -1 when the questionnaire rejected the description,
// QUESTIONNAIRE_INPUT_ENDED when standard input ended too early, 1 when the file could not be
// written. In every case but 0 no file was created or changed.
int create_new_kem();
