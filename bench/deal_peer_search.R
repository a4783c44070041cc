# The R package deal's own greedy search on the data of deal_bench, for a
# side-by-side timing with the search of a tarnwick deal network:
#
#   build-bench/bench/deal_bench --write-data=/tmp/deal
#   Rscript bench/deal_peer_search.R /tmp/deal
#   time build/tarnwick -input-data -input-data-file /tmp/deal-discrete.dat -input-data-discrete \
#     -input-data-ids 1 -input-data -input-data-file /tmp/deal-cts.dat -input-data-cts -input-data-ids 1 \
#     -input-network -input-network-type deal -input-network-file2 /tmp/deal-empty.txt -search-models -so
#
# (this script writes /tmp/deal-empty.txt, the structure without edges). The
# package scores the same conditional Gaussian model with its own prior
# network, so the two searches take different paths; the figure to compare is
# the time of one search from the network without edges.

suppressMessages(library(deal))
prefix <- commandArgs(trailingOnly = TRUE)[1]
d <- read.table(paste0(prefix, "-discrete.dat"), header = TRUE, stringsAsFactors = TRUE)
x <- read.table(paste0(prefix, "-cts.dat"), header = TRUE)
df <- data.frame(D = d$D, x[, -1])
writeLines(paste0("[", names(df), "]", collapse = ""), paste0(prefix, "-empty.txt"))

nw <- network(df)
invisible(capture.output(prior <- jointprior(nw, 10)))
nw <- getnetwork(learn(nw, df, prior))
elapsed <- system.time(invisible(capture.output(result <- autosearch(nw, df, prior, trace = FALSE))))
best <- getnetwork(result)
cat("deal autosearch:", elapsed[["elapsed"]], "s elapsed,", elapsed[["user.self"]], "s user\n")
cat("score", best$score, "\n", modelstring(best), "\n")
