# The R package deal as the peer of the deal network scores.
#
#   Rscript deal_oracle.R NODES PRIORS DATA OUT
#
# NODES lists the nodes, one line each: "discrete NAME PARENTS" or
# "continuous NAME DISCRETE_PARENTS CONTINUOUS_PARENTS", parent lists
# comma-separated, "-" for none. PRIORS is a deal priors file written by
# tarnwick, DATA the individuals (a header of the node names, one row each).
# For every continuous node and configuration of its discrete parents the
# local parameter prior (mu, phi, rho, tau) is read from PRIORS and the
# observations of that configuration are scored with the package's conjugate
# routine (postcc, or postc0c without continuous parents); the discrete nodes
# are scored by the package's own learning of the discrete part of the
# network under its uniform prior with the imaginary sample size 10.
# OUT receives one line per result:
#   continuous NODE LABEL LOGLIK RHO PHI mu M1 .. tau T11 T12 ..
#   discrete NODE LOGLIK

suppressMessages(library(deal))

args <- commandArgs(trailingOnly = TRUE)
nodeLines <- strsplit(readLines(args[1]), " ")
priorLines <- readLines(args[2])
out <- file(args[4], "w")

splitList <- function(x) if (x == "-") character(0) else strsplit(x, ",")[[1]]
nodes <- lapply(nodeLines, function(f) list(kind = f[1], name = f[2], discrete = splitList(f[3]),
                                       continuous = if (length(f) > 3) splitList(f[4]) else character(0)))
discreteNames <- unlist(lapply(nodes, function(n) if (n$kind == "discrete") n$name))
classes <- sapply(nodes, function(n) if (n$kind == "discrete") "character" else "numeric")
names(classes) <- sapply(nodes, function(n) n$name)
data <- read.table(args[3], header = TRUE, colClasses = classes, check.names = FALSE)

num <- function(x) sprintf("%.17g", x)
words <- function(line) { w <- strsplit(trimws(line), " +")[[1]]; w[w != ""] }

# The local parameter priors of one continuous node, by label ("-" for a
# node without discrete parents).
readPriors <- function(name) {
  start <- match("Local Parameter Priors:", priorLines)
  at <- match(paste0("CONTINUOUS NODE: ", name), priorLines[start:length(priorLines)]) + start - 1
  result <- list()
  label <- "-"
  i <- at + 1
  while (i <= length(priorLines) && priorLines[i] != "") {
    line <- priorLines[i]
    if (startsWith(line, " DISCRETE PARENTS: ")) {
      i <- i + 1
      next
    }
    if (!startsWith(line, "  ")) {
      label <- sub(":$", "", substring(line, 2))
      i <- i + 1
      next
    }
    mu <- as.numeric(words(sub("^  mu:", "", priorLines[i])))
    phi <- as.numeric(words(sub("^  phi:", "", priorLines[i + 1])))
    rho <- as.numeric(words(sub("^  rho:", "", priorLines[i + 2])))
    k <- length(mu)
    tau <- matrix(0, k, k)
    for (r in 1:k) tau[r, ] <- as.numeric(words(priorLines[i + 3 + r]))
    result[[label]] <- list(mu = mu, phi = phi, rho = rho, tau = tau)
    i <- i + 4 + k
  }
  result
}

for (n in nodes) {
  if (n$kind != "continuous") next
  priors <- readPriors(n$name)
  labels <- if (length(n$discrete) == 0) rep("-", nrow(data)) else do.call(paste, c(data[n$discrete], sep = ":"))
  for (label in names(priors)) {
    rows <- which(labels == label)
    if (length(rows) == 0) next
    p <- priors[[label]]
    y <- data[rows, n$name]
    if (length(n$continuous) == 0) {
      r <- deal:::postc0c(p$mu, p$tau, p$rho, p$phi, y)
    } else {
      z <- cbind(1, as.matrix(data[rows, n$continuous, drop = FALSE]))
      r <- deal:::postcc(p$mu, p$tau, p$rho, p$phi, y, z)
    }
    writeLines(paste("continuous", n$name, label, num(r$loglik), num(r$rho), num(r$phi), "mu",
                     paste(num(r$mu), collapse = " "), "tau", paste(num(t(r$tau)), collapse = " ")), out)
  }
}

if (length(discreteNames) > 0) {
  df <- data.frame(lapply(data[discreteNames], factor), check.names = FALSE)
  nw <- network(df)
  blocks <- sapply(nodes[sapply(nodes, function(n) n$kind == "discrete")], function(n)
    if (length(n$discrete) == 0) paste0("[", n$name, "]") else paste0("[", n$name, "|", paste(n$discrete, collapse = ":"), "]"))
  nw <- as.network(paste(blocks, collapse = ""), nw)
  learned <- learn(nw, df, jointprior(nw, 10))$nw
  for (node in learned$nodes) writeLines(paste("discrete", node$name, num(node$loglik)), out)
}
close(out)
