// Dictionaries: ordered maps from symbol keys to atom lists, and their JSON text.
#pragma once

#include "zev/object.h"

struct t_dictionary : t_object {};
