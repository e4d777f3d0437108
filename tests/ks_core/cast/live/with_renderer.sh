#!/bin/bash
# Runs a test program beside a real UPnP renderer (gmediarender), each in a network namespace of
# its own joined by a veth pair, so that the renderer has a network interface that is not the
# loopback and the test reaches no network but this pair. Needs root; where namespaces cannot be
# made, the program runs with KS_RENDERER_SKIP saying why, and its tests skip.
set -u
program=$1
shift
args=("$@")
tag="ksr$$"
test_ns="${tag}t"
renderer_ns="${tag}r"
renderer_pid=""

cleanup() {
    if [ -n "$renderer_pid" ]; then
        kill "$renderer_pid" 2>/dev/null
        for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$renderer_pid" 2>/dev/null || break; sleep 0.2; done
        kill -9 "$renderer_pid" 2>/dev/null
    fi
    ip netns del "$test_ns" 2>/dev/null
    ip netns del "$renderer_ns" 2>/dev/null
}
trap cleanup EXIT

skip() {
    KS_RENDERER_SKIP="$1" "$program" "${args[@]}"
    exit $?
}

command -v gmediarender >/dev/null || skip "gmediarender is not installed"
ip netns add "$test_ns" 2>/dev/null || skip "this machine cannot make network namespaces (needs root and ip netns)"
ip netns add "$renderer_ns" 2>/dev/null ||  skip "this machine cannot make network namespaces (needs root and ip netns)"
ip link add "${tag}a" netns "$test_ns" type veth peer name "${tag}b" netns "$renderer_ns" 2>/dev/null ||
    skip "this machine cannot join network namespaces by a veth pair"
ip -n "$test_ns" addr add 10.80.0.1/24 dev "${tag}a"
ip -n "$renderer_ns" addr add 10.80.0.2/24 dev "${tag}b"
for ns_dev in "$test_ns ${tag}a" "$renderer_ns ${tag}b"; do
    ns=${ns_dev% *}
    dev=${ns_dev#* }
    ip -n "$ns" link set lo up
    ip -n "$ns" link set "$dev" up
    ip -n "$ns" route add 224.0.0.0/4 dev "$dev"
done

log="${TMPDIR:-/tmp}/${tag}-gmediarender.log"
ip netns exec "$renderer_ns" gmediarender -I "${tag}b" -f "Kestrand Test Renderer" \
    -u "5b3f2a10-8e1c-4c4e-9a0b-0000000000$((RANDOM % 90 + 10))" \
    --gstout-audiopipe "fakesink sync=true" --logfile "$log" >/dev/null 2>&1 &
renderer_pid=$!

ip netns exec "$test_ns" env KS_RENDERER_ADDRESS=10.80.0.2 KS_TEST_ADDRESS=10.80.0.1 "$program" "${args[@]}"
status=$?
if [ $status -ne 0 ] && [ -f "$log" ]; then
    echo "--- the renderer's log:"
    tail -40 "$log"
fi
rm -f "$log"
exit $status
