/*
 * Builds an R script, as text, that loads a node table and an edge table, draws the network with
 * igraph and saves it as a png. The pieces share R variables: the style lines need `nodes`, the
 * width lines need `edges`, and the plot call uses what both define, so igraphPlotScript fixes
 * their order. File names enter the script through rString.
 */
#include "network/io/r_plot_script.hpp"

#include "frame/output_file.hpp"

namespace tarnwick {

std::string rString(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (char ch : text) {
        // Unsigned, so bytes from 0x80 up are copied unchanged and UTF-8 names survive; as
        // negative chars they would pass the control character test below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Both hex digits are written, so a following character such as "a" is not read as
            // part of the escape. Byte 0x1b becomes \x1b.
            if (c < 0x20 || c == 0x7f) {
                out += "\\x";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
            } else {
                out.push_back(ch);
            }
        }
    }
    out.push_back('"');
    return out;
}

std::string igraphLibraryLines() {
    std::string out = "#load igraph library, ";
    out += kIgraphDocumentation;
    out += "\nlibrary(igraph)\n\n";
    return out;
}

// The continuous style fills the vectors for every node first, then rows of type "d" and "f"
// overwrite their entries; a node with another type code stays a circle.
std::string igraphNodeStyleLines() {
    return "#plot the network and output png file, edit style as required\n\n"
           "#style for continuous nodes\n"
           "shape<-rep(\"circle\", length(nodes$type))\n"
           "vcolor<-rep(\"#eeeeee\", length(nodes$type))\n"
           "vsize<-rep(25, length(nodes$type))\n"
           "color<-rep(\"black\", length(nodes$type))\n\n"
           "#style for discrete nodes\n"
           "shape[nodes$type==\"d\"]<-\"rectangle\"\n"
           "vcolor[nodes$type==\"d\"]<-\"#111111\"\n"
           "vsize[nodes$type==\"d\"]<-20\n"
           "color[nodes$type==\"d\"]<-\"white\"\n\n"
           "#style for factor nodes\n"
           "shape[nodes$type==\"f\"]<-\"rectangle\"\n"
           "vcolor[nodes$type==\"f\"]<-\"#eeeeee\"\n"
           "vsize[nodes$type==\"f\"]<-20\n"
           "color[nodes$type==\"f\"]<-\"black\"\n\n";
}

// Scales the column linearly onto 0.3 to 10: values 2, 6 and 10 give widths 0.3, 5.15 and 10. The
// column name is pasted unquoted after `edges$`, so it must be a plain R name.
std::string igraphEdgeWidthLines(std::string_view column) {
    std::string out = "#edge widths for significances\nminWidth<-0.3\nmaxWidth<-10\n";
    out += "edgeMax<-max(edges$";
    out += column;
    out += ")\nedgeMin<-min(edges$";
    out += column;
    out += ")\nwidths<-((edges$";
    out += column;
    out += "-edgeMin)/(edgeMax-edgeMin))*(maxWidth - minWidth) + minWidth\n";
    // When every value is the same (a single edge, say) the scale above is
    // 0/0; such edges are drawn at full width instead of not at all.
    out += "widths[is.nan(widths)]<-maxWidth\n";
    out += "styles<-rep(1, length(widths))\n\n";
    return out;
}

std::string igraphPlotScript(const std::string& nodesFile, const std::string& edgesFile, const std::string& pngFile) {
    std::string out = igraphLibraryLines();
    out += "#load network graph\n";
    out += "nodes<-read.table(" + rString(nodesFile) + ", header=TRUE)\n";
    out += "edges<-read.table(" + rString(edgesFile) + ", header=TRUE)\n\n";
    out += "#create graph\n";
    out += "graph<-graph_from_data_frame(edges, directed = TRUE, vertices = nodes)\n\n";
    out += igraphNodeStyleLines();
    // The column name must match the header that writeIgraphEdgesFile writes.
    out += igraphEdgeWidthLines("chisq");
    out += "#plot to a png file\n";
    // The png device has to be open before plot draws, and dev.off then completes the file.
    out += "png(filename=" + rString(pngFile) + ", width=800, height=800)\n\n";
    out += "plot(graph, vertex.shape=shape, vertex.size=vsize, vertex.color=vcolor, vertex.label.color=color, "
           "edge.width=widths, edge.lty=styles, edge.color=\"black\", edge.arrow.size=1.5)\n\n";
    out += "#finish png file\n";
    out += "dev.off()\n\n";
    return out;
}

void writeIgraphPlotScript(const std::string& scriptFile, const std::string& nodesFile, const std::string& edgesFile,
                           const std::string& pngFile) {
    writeWholeFile(scriptFile, igraphPlotScript(nodesFile, edgesFile, pngFile));
}

}  // namespace tarnwick
