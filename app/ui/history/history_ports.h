#pragma once

#include "ui/shared/flow_ports.h"

namespace tavrimex {

// The history flows' name for the toast port: an information toast.
using InfoToastFn = ToastFn;

} // namespace tavrimex
