#pragma once

// What a scene requires of a picture it has loaded, checked right after the
// load, so that a picture it cannot use stops the show before its first
// frame, naming the file, instead of minutes into it.

#include "Texture.h"

// Reports a picture that its scene cannot use, through Throw_Assertion from
// source_file: what the file holds and what the scene needs.
void Require_Picture(bool usable, const char* check, const char* file_name, Texture* picture, const char* need,
                     const char* source_file);

// One line on stderr, naming the file and what it holds, for a picture its
// scene shows only in part or not at all.
void Note_Picture(const char* file_name, Texture* picture, const char* what_is_shown);

// The grid samples 4-byte texels with a shift for the rows: the width must be
// a power of two up to 1024. A height that is not a power of two is noted.
void Require_Grid_Texture(const char* file_name, Texture* texture, const char* source_file);
