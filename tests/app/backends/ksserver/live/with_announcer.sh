#!/bin/bash
# Runs a test program beside a real DNS-SD responder (python3-zeroconf announcing a KS Server),
# each in a network namespace of its own joined by a veth pair, so that multicast DNS runs over a
# real interface and reaches no network but this pair. Needs root; where namespaces cannot be
# made, the program runs with KS_ANNOUNCER_SKIP saying why, and its tests skip.
set -u
program=$1
shift
args=("$@")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tag="ksa$$"
test_ns="${tag}t"
announcer_ns="${tag}r"
stop_file="${TMPDIR:-/tmp}/${tag}-stop"

cleanup() {
    # An announcer the program left running ends once the stop file is there.
    touch "$stop_file"
    sleep 1
    rm -f "$stop_file"
    ip netns del "$test_ns" 2>/dev/null
    ip netns del "$announcer_ns" 2>/dev/null
}
trap cleanup EXIT

skip() {
    KS_ANNOUNCER_SKIP="$1" "$program" "${args[@]}"
    exit $?
}

/usr/bin/python3 -c 'import zeroconf' 2>/dev/null || skip "python3-zeroconf is not installed"
ip netns add "$test_ns" 2>/dev/null || skip "this machine cannot make network namespaces (needs root and ip netns)"
ip netns add "$announcer_ns" 2>/dev/null || skip "this machine cannot make network namespaces (needs root and ip netns)"
ip link add "${tag}a" netns "$test_ns" type veth peer name "${tag}b" netns "$announcer_ns" 2>/dev/null ||
    skip "this machine cannot join network namespaces by a veth pair"
ip -n "$test_ns" addr add 10.81.0.1/24 dev "${tag}a"
ip -n "$announcer_ns" addr add 10.81.0.2/24 dev "${tag}b"
for ns_dev in "$test_ns ${tag}a" "$announcer_ns ${tag}b"; do
    ns=${ns_dev% *}
    dev=${ns_dev#* }
    ip -n "$ns" link set lo up
    ip -n "$ns" link set "$dev" up
    ip -n "$ns" route add 224.0.0.0/4 dev "$dev"
done

ip netns exec "$test_ns" env KS_ANNOUNCER_ADDRESS=10.81.0.2 KS_TEST_ADDRESS=10.81.0.1 \
    KS_ANNOUNCER_COMMAND="ip netns exec $announcer_ns /usr/bin/python3 $here/announce.py 10.81.0.2 $stop_file" \
    KS_ANNOUNCER_STOP="$stop_file" "$program" "${args[@]}"
