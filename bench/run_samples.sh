#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every benchmark of scripts/bench in a process of its own, once per round, the figures and
# their baselines in a new random order each round: no benchmark inherits another's heap, threads
# or caches, and a change in the machine's load falls on all of them alike. Each sample is one
# Google Benchmark JSON report in <results>/samples. Start-up and sign-in need an X server.
# Usage: bench/run_samples.sh <bin folder> <results folder> <rounds> [<programs, separated by spaces>]
set -euo pipefail
bin=$1
results=$2
rounds=$3
programs=${4:-corvelle_bench_bridge corvelle_bench_real_tdlib corvelle_bench_chat_list_screen corvelle_bench_live_list corvelle_bench_conversation corvelle_bench_processes}

entries=()
for program in $programs; do
  while read -r name; do
    entries+=("$program $name")
  done < <(QT_QPA_PLATFORM=offscreen "$bin/$program" --benchmark_list_tests 2>/dev/null)
done

mkdir -p "$results/samples"
sample=0
for ((round = 1; round <= rounds; ++round)); do
  echo "Round $round of $rounds: ${#entries[@]} benchmarks" >&2
  while read -r program name; do
    # The idle figures take a minute a sample: IDLE_ROUNDS (3 by default) of the rounds run them.
    case $name in BM_Idle_*) [ "$round" -le "${IDLE_ROUNDS:-3}" ] || continue ;; esac
    sample=$((sample + 1))
    # The chat list screen paints offscreen; the programs that start-up and sign-in start show
    # their windows on the X server.
    platform=offscreen
    [ "$program" = corvelle_bench_processes ] && platform=xcb
    QT_QPA_PLATFORM=$platform "$bin/$program" --benchmark_filter="^${name}\$" --benchmark_out_format=json \
      --benchmark_out="$results/samples/$sample.json" >>"$results/benchmarks.log" 2>&1
  done < <(printf '%s\n' "${entries[@]}" | shuf)
done
