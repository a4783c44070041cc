#!/usr/bin/env bash
# A one-node SLURM cluster on this machine, for the tests of the cluster
# scripts. Run as root (slurmd must be root; munged is started as the munge
# user).
#   scripts/slurm-local.sh start    write slurm.conf, start munged, slurmctld and
#                                   slurmd, wait until the node is idle
#   scripts/slurm-local.sh stop     stop the three daemons that start started
#   scripts/slurm-local.sh status   say whether they run and what the node reports
#   scripts/slurm-local.sh env      print "export SLURM_CONF=...", for eval
#   scripts/slurm-local.sh run COMMAND [ARGUMENT ...]
#                                   start, run the command with SLURM_CONF set,
#                                   stop (also when it fails or is interrupted);
#                                   exits with the command's status
# Everything lives in one state directory, $TARNWICK_SLURM_DIR (default
# /tmp/tarnwick-slurm): slurm.conf, the munge key (created once and kept),
# the daemons' sockets, spool and state, their logs in log/, and the process
# id of each daemon in pids/. The daemons are stopped by those process ids
# only, after checking that each id still belongs to the daemon started with
# this state directory. A start first stops any daemons that a previous
# start left running and clears their job state; the key stays.
# The commands sbatch, squeue, sinfo ... find this cluster through
# SLURM_CONF; `eval "$(scripts/slurm-local.sh env)"` sets it.
# Environment: TARNWICK_SLURM_DIR, TARNWICK_SLURM_TIMEOUT (seconds to wait
# for each daemon, default 60), TARNWICK_SLURM_PORT (slurmctld's port,
# default 6817; slurmd takes the next one).
set -euo pipefail

state=${TARNWICK_SLURM_DIR:-/tmp/tarnwick-slurm}
timeout=${TARNWICK_SLURM_TIMEOUT:-60}
port=${TARNWICK_SLURM_PORT:-6817}
conf=$state/slurm.conf
socket=$state/munge-run/munge.socket
daemons=(munged slurmctld slurmd)   # in start order; stopped in reverse
declare -A started=()               # process ids launched by this run, by daemon

fail() {
  echo "slurm-local.sh: $*" >&2
  exit 1
}

# The process id recorded for a daemon, when that process still runs as
# that daemon with this state directory on its command line; else nothing.
live_pid() {
  local name=$1 file=$state/pids/$1 pid exe cmdline
  [[ -f $file ]] || return 0
  pid=$(<"$file")
  [[ $pid =~ ^[0-9]+$ ]] || return 0
  exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || return 0
  [[ $exe == "$(readlink -f "$(command -v "$name")")" ]] || return 0
  cmdline=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) || return 0
  [[ $cmdline == *"$state/"* ]] || return 0
  echo "$pid"
}

stop_daemon() {
  local name=$1 pid i
  pid=$(live_pid "$name")
  if [[ -n $pid ]]; then
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 10 * timeout; i++)); do
      [[ -n $(live_pid "$name") ]] || break
      sleep 0.1
    done
    if [[ -n $(live_pid "$name") ]]; then
      echo "slurm-local.sh: $name (pid $pid) did not stop on SIGTERM; killing it" >&2
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  rm -f "$state/pids/$name"
}

stop_all() {
  local i
  for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do stop_daemon "${daemons[i]}"; done
}

# Waits until the command succeeds. When it does not within the time-out, or
# a daemon started so far exits meanwhile, stops what was started and fails.
wait_for() {
  local what=$1 log=$2 i name
  shift 2
  for ((i = 0; i < 10 * timeout; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    for name in "${!started[@]}"; do
      if ! kill -0 "${started[$name]}" 2>/dev/null; then
        what="$name exited"
        log=$state/log/$name.out
        break 2
      fi
    done
    sleep 0.1
  done
  ((i < 10 * timeout)) || what="$what within $timeout s"
  echo "slurm-local.sh: $what; the end of $log:" >&2
  tail -n 20 "$log" >&2 2>/dev/null || true
  stop_all
  exit 1
}

node_idle() {
  [[ $(SLURM_CONF=$conf sinfo --noheader --Node --format=%T 2>/dev/null) == idle ]]
}

# Runs a daemon in the foreground, in the background of this script, with its
# output in log/<name>.out, and records its process id.
launch() {
  local name=$1
  shift
  "$@" </dev/null >"$state/log/$name.out" 2>&1 &
  started[$name]=$!
  echo $! >"$state/pids/$name"
}

write_conf() {
  local node host
  node=$(slurmd -C)
  node=${node%%$'\n'*}
  [[ $node =~ ^NodeName=([^[:space:]]+) ]] || fail "slurmd -C gave no node line: $node"
  host=${BASH_REMATCH[1]}
  cat >"$conf" <<EOF
# Written by scripts/slurm-local.sh: a one-node cluster on this machine.
ClusterName=tarnwick
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
MpiDefault=none
MailProg=/bin/true
ReturnToService=2
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
StateSaveLocation=$state/ctld
SlurmdSpoolDir=$state/slurmd
SlurmctldPidFile=$state/run/slurmctld.pid
SlurmdPidFile=$state/run/slurmd.pid
SlurmctldLogFile=$state/log/slurmctld.log
SlurmdLogFile=$state/log/slurmd.log
$node NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=local Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
  echo "$host"
}

start() {
  [[ $(id -u) -eq 0 ]] || fail "start must run as root (slurmd runs as root, munged as the munge user)"
  local p
  for p in munged mungekey slurmctld slurmd sinfo; do
    command -v "$p" >/dev/null || fail "$p is missing; scripts/install-deps.sh --cluster installs slurm-wlm and munge"
  done
  id munge >/dev/null 2>&1 || fail "there is no munge user; scripts/install-deps.sh --cluster installs munge"

  mkdir -p "$state"
  # The directory holds the key and runs root's daemons: it must be root's own.
  [[ ! -L $state && $(stat -c %u "$state") -eq 0 ]] ||
    fail "$state is a link or not owned by root; remove it or set TARNWICK_SLURM_DIR"
  stop_all
  # Job state, spool and logs of a previous run go; the munge key stays.
  rm -rf "$state/ctld" "$state/slurmd" "$state/run" "$state/log" "$state/munge-run" "$state/pids"
  install -d -m 0755 -o root -g root "$state"
  install -d -m 0700 "$state/ctld" "$state/slurmd" "$state/run" "$state/pids"
  install -d -m 0755 "$state/log"
  install -d -m 0700 -o munge -g munge "$state/munge"
  install -d -m 0755 -o munge -g munge "$state/munge-run"
  if [[ ! -s $state/munge/munge.key ]]; then
    mungekey --create --keyfile="$state/munge/munge.key" >/dev/null
  fi
  chown munge:munge "$state/munge/munge.key"
  chmod 0600 "$state/munge/munge.key"
  local host
  host=$(write_conf)

  launch munged setpriv --reuid=munge --regid=munge --init-groups \
    munged --foreground --socket="$socket" --key-file="$state/munge/munge.key" \
    --pid-file="$state/munge-run/munged.pid" --seed-file="$state/munge/munged.seed" \
    --log-file="$state/munge/munged.log"
  wait_for "munged did not answer" "$state/log/munged.out" \
    bash -c "munge -n -S '$socket' | unmunge -S '$socket'"

  launch slurmctld slurmctld -D -f "$conf"
  launch slurmd slurmd -D -f "$conf" -N "$host"
  wait_for "the node $host did not become idle" "$state/log/slurmctld.log" node_idle
  echo "SLURM cluster up: node $host idle; SLURM_CONF=$conf"
}

status() {
  local name pid running=0
  for name in "${daemons[@]}"; do
    pid=$(live_pid "$name")
    if [[ -n $pid ]]; then
      echo "$name: running, pid $pid"
      running=$((running + 1))
    else
      echo "$name: not running"
    fi
  done
  if [[ $running -eq ${#daemons[@]} ]]; then
    SLURM_CONF=$conf sinfo --Node
  else
    return 1
  fi
}

run() {
  [[ $# -gt 0 ]] || fail "usage: scripts/slurm-local.sh run COMMAND [ARGUMENT ...]"
  start
  trap stop_all EXIT
  trap 'exit 130' INT TERM
  local status=0
  SLURM_CONF=$conf "$@" || status=$?
  return "$status"
}

case "${1:-}" in
  start) start ;;
  run) shift; run "$@" ;;
  stop) if [[ -d $state ]]; then stop_all; fi ;;
  status) status ;;
  env) echo "export SLURM_CONF='$conf'" ;;
  *) fail "usage: scripts/slurm-local.sh start|stop|status|env|run COMMAND ..." ;;
esac
