#pragma once
// The last step of imputation: every value of a network's variables still
// missing is drawn at random from the observed ones (a discrete level by
// the observed frequencies, a continuous value uniformly among the observed
// values), and its missing flag cleared.
//
// A factor is filled whole: an individual missing the factor takes every
// indicator of it from one individual who has the factor, drawn uniformly,
// so that it gets one of the factor's levels (indicators drawn one by one
// could mark two levels at once, or a level and the reference).

namespace tarnwick {

class Network;

void fillMissingAtRandom(Network& network);

}  // namespace tarnwick
