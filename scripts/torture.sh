#!/usr/bin/env bash
# The torture: builds the seeded torture drivers, the state-restore replay, the concurrency test and the
# instance life cycles under AddressSanitizer + UndefinedBehaviorSanitizer and under ThreadSanitizer, the
# framework's modules included, and runs them.
#
#   bash scripts/torture.sh                      # both, at the CI size
#   bash scripts/torture.sh --size long          # a long run (hundreds of episodes per plug-in)
#   bash scripts/torture.sh --episodes 500 --blocks 2000 --only address
#   bash scripts/torture.sh --fuzz 600           # also fuzz state restore for 600 s per plug-in (clang)
#
# A failing episode prints its seed and the command that replays it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

usage="usage: $(basename "$0") [--size ci|long] [--episodes E] [--blocks B] [--lifecycles L]
                   [--only address|thread] [--check-framework on|off] [--fuzz SECONDS]
                   [--build-prefix PREFIX]"
episodes=120
blocks=500
concurrency_blocks=400
lifecycles=300
# The framework's modules are compiled with the checks too, so bytes from a host or a chunk that reach
# the framework's own code are checked there (--check-framework off skips that, for a quicker look).
check_framework=ON
only=""
fuzz_seconds=0
prefix="$root/build"

while [ $# -gt 0 ]; do
    case "$1" in
        --size)
            [ $# -ge 2 ] || usage_error "--size needs ci or long"
            case "$2" in
                ci) episodes=120; blocks=500; concurrency_blocks=400; lifecycles=300 ;;
                long) episodes=400; blocks=2000; concurrency_blocks=20000; lifecycles=2000 ;;
                *) usage_error "--size is ci or long, not '$2'" ;;
            esac
            shift 2 ;;
        --episodes) [ $# -ge 2 ] || usage_error "--episodes needs a number"; episodes="$2"; shift 2 ;;
        --blocks) [ $# -ge 2 ] || usage_error "--blocks needs a number"; blocks="$2"; shift 2 ;;
        --lifecycles) [ $# -ge 2 ] || usage_error "--lifecycles needs a number"; lifecycles="$2"; shift 2 ;;
        --only)
            [ $# -ge 2 ] || usage_error "--only needs address or thread"
            case "$2" in address|thread) only="$2" ;; *) usage_error "--only is address or thread" ;; esac
            shift 2 ;;
        --check-framework)
            [ $# -ge 2 ] || usage_error "--check-framework needs on or off"
            case "$2" in on) check_framework=ON ;; off) check_framework=OFF ;; *) usage_error "--check-framework is on or off" ;; esac
            shift 2 ;;
        --fuzz) [ $# -ge 2 ] || usage_error "--fuzz needs seconds"; fuzz_seconds="$2"; shift 2 ;;
        --build-prefix) [ $# -ge 2 ] || usage_error "--build-prefix needs a path"; prefix="$2"; shift 2 ;;
        -h|--help) echo "$usage"; exit 0 ;;
        *) usage_error "unknown option '$1'" ;;
    esac
done

configure()
{
    local dir="$1"
    shift
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZT_TESTS=ON -DZT_BENCH=OFF \
        -DZT_TOOLS=OFF "-DZT_TORTURE_EPISODES=$episodes" "-DZT_TORTURE_BLOCKS=$blocks" "$@" >/dev/null
}

plugins()
{
    sed -n 's/^ZT_PLUGINS:STRING=//p' "$1/CMakeCache.txt" | tr ';' ' '
}

started=$SECONDS
if [ "$only" != thread ]; then
    dir="$prefix-asan"
    configure "$dir" -DZT_SANITIZE=address "-DZT_SANITIZE_FRAMEWORK=$check_framework"
    targets=()
    for plugin in $(plugins "$dir"); do
        targets+=("torture_$plugin" "state_replay_$plugin" "lifecycle_$plugin")
    done
    if grep -q '^recovery_tests:' <<<"$(ninja -C "$dir" -t targets all)"; then targets+=(recovery_tests); fi
    cmake --build "$dir" --parallel "$jobs" --target "${targets[@]}"
    echo "torture: address+undefined build ready after $((SECONDS - started)) s"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$dir" -L torture --output-on-failure --parallel "$jobs" --timeout 3000
    for plugin in $(plugins "$dir"); do
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
            "$dir/tests/torture/lifecycle_$plugin" "$lifecycles"
    done
    echo "torture: address+undefined run done after $((SECONDS - started)) s"
fi

if [ "$only" != address ]; then
    dir="$prefix-tsan"
    configure "$dir" -DZT_SANITIZE=thread "-DZT_SANITIZE_FRAMEWORK=$check_framework"
    targets=()
    for plugin in $(plugins "$dir"); do targets+=("concurrency_$plugin" "lifecycle_$plugin"); done
    cmake --build "$dir" --parallel "$jobs" --target "${targets[@]}"
    echo "torture: thread build ready after $((SECONDS - started)) s"
    for plugin in $(plugins "$dir"); do
        TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "$dir/tests/torture/concurrency_$plugin" \
            "$concurrency_blocks"
        TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "$dir/tests/torture/lifecycle_$plugin" \
            "$lifecycles"
    done
    echo "torture: thread run done after $((SECONDS - started)) s"
fi

if [ "$fuzz_seconds" -gt 0 ]; then
    dir="$prefix-fuzz"
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DZT_SANITIZE=fuzzer -DZT_BENCH=OFF -DZT_TOOLS=OFF >/dev/null
    targets=()
    for plugin in $(plugins "$dir"); do targets+=("fuzz_state_$plugin"); done
    cmake --build "$dir" --parallel "$jobs" --target "${targets[@]}"
    for plugin in $(plugins "$dir"); do
        # New inputs go to a scratch corpus; crash reproducers land in tests/fuzz/crashes/<plugin>.
        mkdir -p "$dir/corpus/$plugin" "$root/tests/fuzz/crashes/$plugin"
        "$dir/tests/fuzz/fuzz_state_$plugin" -max_total_time="$fuzz_seconds" -max_len=4096 \
            -artifact_prefix="$root/tests/fuzz/crashes/$plugin/" \
            "$dir/corpus/$plugin" "$root/tests/fuzz/corpus/$plugin"
        rmdir --ignore-fail-on-non-empty "$root/tests/fuzz/crashes/$plugin"
    done
fi
echo "torture: all done in $((SECONDS - started)) s"
