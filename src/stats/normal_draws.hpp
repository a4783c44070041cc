#pragma once
// The standard normal quantile of u = g / 32767 for every draw g (0 .. 32767)
// of the run's generator, computed once with normalQuantile (p = u, q = 1 - u),
// so that a lookup gives the very numbers a call would. Draws 0 and 32767
// (u = 0 and u = 1) have no quantile: their status is not 0.

namespace tarnwick {

struct NormalDraw {
    double z = 0;
    int status = 0;   // normalQuantile's status; z is meaningful only when 0
};

const NormalDraw& normalDrawOf(int g);

}  // namespace tarnwick
