// The console: errors and posts, with or without a source object.
//
// Every line goes to the host's console sink (zev prints it; tests read it).
#pragma once

#include "zev/object.h"

void object_error(const t_object* x, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void object_post(const t_object* x, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void post(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
