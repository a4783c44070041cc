#pragma once
// Reading a simulation parameter file back into a network. The layout is
// that of a bnlearn posteriors file: for every discrete node its levels and
// their probabilities for each configuration of its discrete parents, for
// every continuous node its regression (intercept, coefficients by parent
// name, variance) for each such configuration.
//
// The file is read in four passes over its text: the nodes, the edges, the
// levels of the discrete nodes, and the distributions. Every node becomes a
// new, empty variable of the data store under the node's name; the names must
// therefore not be those of loaded variables.

#include <string>

namespace tarnwick {

class Network;

// Fills an empty network (of the bnlearn kind) from the file; its variables
// get the data input number given. Fatal errors: a file that cannot be read
// ("Cannot read parameter file: <file>!"), a token stream that does not fit
// the layout, a probability that is not a number or is negative, a discrete
// node without levels or without probabilities for a configuration of its
// parents, a negative variance, and the messages of the data store and the
// network for names they do not know.
void readSimulationParameterFile(const std::string& fileName, Network& network, unsigned dataInputNumber);

}  // namespace tarnwick
