/*
 * Builds, as one string, an R script that plots an average network with igraph, and writes it to a
 * file. The script reads a table of arcs, can plot the arc strengths to help choose a threshold,
 * then makes node and edge tables, drops weak arcs and draws the graph. Its statements depend on
 * the order they are appended in, as later ones use R variables set by earlier ones.
 */
#include "analyses/average_network_r_code.hpp"

#include "frame/output_file.hpp"
#include "frame/text.hpp"
#include "network/io/r_plot_script.hpp"

namespace tarnwick {

std::string averageNetworkRCode(double threshold, const std::string& averageNetworkFile, const std::string& prefix) {
    std::string out = "#threshold, an arc must be greater than the threshold to be plotted\n";
    out += cat("threshold<-", threshold, "\n");
    out += "plotThresholdEst<-TRUE\n\n";
    out += igraphLibraryLines();
    out += "#load average network graph\n";
    out += "aveGraph<-read.table(" + rString(averageNetworkFile) + ", header=TRUE, stringsAsFactors=FALSE)\n\n";
    out += "#plot arc strength versus cumulative number of arcs with strength <= arc strength\n";
    out += "if(plotThresholdEst) {\n";
    out += "png(filename=" + rString(prefix + "-thresholdEst.png") + ", width=600, height=600)\n";
    out += "y<-c()\n";
    out += "for(stren in aveGraph$strength) y<-append(y, sum(aveGraph$strength <= stren))\n";
    out += "plot.stepfun(aveGraph$strength, xlab=\"arc strength\", ylab=\"cumulative distribution function\", "
           "verticals=FALSE, xlim=c(0,1), pch=19, main=\"\")\n";
    out += "abline(v=threshold, lty=2)\n";
    out += "dev.off()\n";
    out += "}\n\n";
    out += "#create node and edge tables for igraph\n";
    out += "#map node names to numbers\n";
    // Both columns are numbered together so that a name gets the same number in either. Arcs a to
    // b and a to c give 1, 1, 2, 3, which the next lines split into from 1, 1 and to 2, 3.
    out += "nodeList<-as.numeric(as.factor(c(aveGraph$from, aveGraph$to)))\n";
    out += "noArcs<-length(aveGraph$from)\n";
    out += "fromNum<-nodeList[1:noArcs]\n";
    out += "toNum<-nodeList[(noArcs+1):(2*noArcs)]\n";
    out += "nodes1<-as.data.frame(cbind(fromNum, aveGraph$from, aveGraph$type1))\n";
    out += "colnames(nodes1)<-c(\"id\", \"name\", \"type\")\n";
    out += "nodes2<-as.data.frame(cbind(toNum, aveGraph$to, aveGraph$type2))\n";
    out += "colnames(nodes2)<-c(\"id\", \"name\", \"type\")\n";
    // A node in several arcs must be listed once, because igraph refuses repeated vertex names.
    out += "nodes<-unique(rbind(nodes1, nodes2))\n";
    out += "edges<-as.data.frame(cbind(fromNum, toNum, aveGraph$strength, aveGraph$direction))\n";
    out += "colnames(edges)<-c(\"from\", \"to\", \"strength\", \"direction\")\n\n";
    out += "#apply threshold for plotting arc/edge\n";
    // An arc exactly at the threshold is dropped. The node table was made before this, so nodes
    // left without arcs are still drawn.
    out += "edges<-edges[edges$strength > threshold,]\n\n";
    out += "#create graph\n";
    out += "graph<-graph_from_data_frame(edges, directed = TRUE, vertices = nodes)\n\n";
    out += igraphNodeStyleLines();
    out += igraphEdgeWidthLines("strength");
    // Comes after the filter so that there is one label for each arc kept. Strength 0.873 shows as
    // 0.87 when direction is 1, and as 0.87(0.64) when direction is 0.64.
    out += "edge.labels<-ifelse(edges$direction==1, round(edges$strength,2), "
           "paste(round(edges$strength,2),\"(\",round(edges$direction,2),\")\",sep=\"\"))\n\n";
    out += "#plot to a png file\n";
    out += "png(filename=" + rString(prefix + ".png") + ", width=800, height=800)\n\n";
    out += "plot(graph, vertex.shape=shape, vertex.size=vsize, vertex.color=vcolor, vertex.label.color=color, "
           "edge.width=widths, edge.lty=styles, edge.color=\"black\", edge.arrow.size=1.5, edge.label = edge.labels, "
           "edge.label.cex=1.5, edge.label.color=\"red\")\n\n";
    out += "#finish png file\n";
    out += "dev.off()\n\n";
    return out;
}

void writeAverageNetworkRCode(double threshold, const std::string& averageNetworkFile, const std::string& prefix) {
    // The prefix "ave" gives the script ave.R, which when run writes ave.png and
    // ave-thresholdEst.png.
    writeWholeFile(prefix + ".R", averageNetworkRCode(threshold, averageNetworkFile, prefix));
}

}  // namespace tarnwick
