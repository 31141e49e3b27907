// The whole host API.
#pragma once

#include "zev/atom.h"
#include "zev/attr.h"
#include "zev/console.h"
#include "zev/containers.h"
#include "zev/dict.h"
#include "zev/fault.h"
#include "zev/interrupt.h"
#include "zev/obex.h"
#include "zev/object.h"
#include "zev/observe.h"
#include "zev/patcher.h"
#include "zev/queue.h"
#include "zev/raii.h"
#include "zev/sysmem.h"
#include "zev/text.h"
