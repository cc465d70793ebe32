// The software frame's blend and fill rows for CPUs with AVX2: this file alone is compiled for
// AVX2, and blit.cpp calls into it only once the CPU has said it has it.
#include "app/blit_rows.h"

namespace app::blit {

RowSet Avx2Rows() { return VectorRows<Avx2>(); }

}  // namespace app::blit
