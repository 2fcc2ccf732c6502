#pragma once

namespace kalvo::synth {}  // namespace kalvo::synth
