// A tool may use the stages, never the pipeline.
#include "source/card.hpp"
#include "compiler/compiler_main.hpp"
