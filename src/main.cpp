/*
 * Hands the command line to runProgram and returns its result as the exit status.
 */
#include "tasks/program.hpp"

int main(int argc, char** argv) { return tarnwick::runProgram(argc, argv, true); }
