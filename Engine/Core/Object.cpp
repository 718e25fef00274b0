/*
 * Numbers objects in order of construction, starting at 1, from one shared counter.
 */
#include "Engine/Core/Object.h"

namespace {
uint64_t nextInstanceId = 1;
}

Object::Object() : instanceId(nextInstanceId++) {}
