#pragma once
// R code that plots a network with the igraph package: the script that reads
// an igraph node file and edge file and draws the network into a PNG file,
// and the pieces of it that other plotting scripts share (loading igraph,
// the node styles by type code, the edge widths scaled from a column).

#include <string>
#include <string_view>

namespace tarnwick {

// The igraph package's R documentation, named in the first comment line.
inline constexpr std::string_view kIgraphDocumentation = "https://r.igraph.org/";

// `text` as an R string literal in double quotes. Backslashes, quotes and
// control characters are escaped, so that R reads back exactly `text`
// whatever a file name holds; other names come out as they are.
std::string rString(std::string_view text);

// "#load igraph library, <address>", then the library call and a blank line.
std::string igraphLibraryLines();

// The plotting comment and the vertex shape, colour, size and label colour
// for continuous ("c"), discrete ("d") and factor ("f") nodes, taken from
// the type column of the data frame `nodes`.
std::string igraphNodeStyleLines();

// Edge widths from 0.3 to 10, scaled linearly between the smallest and the
// largest value of the column `column` of the data frame `edges` (all at 10
// when there is nothing to scale, as when every value is the same), and
// solid line styles.
std::string igraphEdgeWidthLines(std::string_view column);

// The whole script for an igraph node file (columns id name type fileno) and
// edge file (columns from to chisq): reads both, builds the directed graph
// and plots it to the PNG file, edges as wide as their chi-square allows.
// File names are written as given, so they are found relative to the
// directory R runs in.
std::string igraphPlotScript(const std::string& nodesFile, const std::string& edgesFile, const std::string& pngFile);

// Writes igraphPlotScript(...) to scriptFile; a file that cannot be created
// or written stops the run with a message naming it.
void writeIgraphPlotScript(const std::string& scriptFile, const std::string& nodesFile, const std::string& edgesFile,
                           const std::string& pngFile);

}  // namespace tarnwick
