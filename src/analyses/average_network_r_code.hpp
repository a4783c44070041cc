#pragma once
// The R code that plots an average network with igraph: it reads the average
// network file, plots the cumulative distribution of the edge strengths with
// the threshold to "<prefix>-thresholdEst.png", and draws the edges above
// the threshold to "<prefix>.png", widths following the strengths and each
// edge labelled with its strength (and its direction when below 1).
//
// File names are written as R string literals that read back exactly the
// names given; R finds them relative to the directory it runs in.

#include <string>

namespace tarnwick {

std::string averageNetworkRCode(double threshold, const std::string& averageNetworkFile, const std::string& prefix);

// Writes the code to "<prefix>.R"; a file that cannot be written stops the run.
void writeAverageNetworkRCode(double threshold, const std::string& averageNetworkFile, const std::string& prefix);

}  // namespace tarnwick
