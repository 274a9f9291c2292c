#!/usr/bin/env bash
# Runs a test program inside a network namespace of its own that holds one
# veth pair (both ends up, no addresses), so that raw frames never leave it.
# The namespace goes afterwards, also after a failure. Exits 77 (skipped)
# when the namespace cannot be made, for instance without root.
set -u

namespace="tavorin-veth-$$"
link_end="tveth0"
gateway_end="tveth1"
# The simulated gateway's address ends in its id 0x0102.
gateway_mac="02:00:00:00:01:02"

if ! ip netns add "$namespace" 2>/dev/null; then
  echo "SKIPPED: cannot create a network namespace (needs root and iproute2)"
  exit 77
fi
trap 'ip netns delete "$namespace"' EXIT

in_namespace() { ip netns exec "$namespace" "$@"; }
if ! in_namespace ip link add "$link_end" type veth peer name "$gateway_end" ||
   ! in_namespace ip link set "$gateway_end" address "$gateway_mac" ||
   ! in_namespace ip link set "$link_end" up ||
   ! in_namespace ip link set "$gateway_end" up; then
  echo "SKIPPED: cannot create the veth pair in the namespace"
  exit 77
fi

TAVORIN_VETH_LINK="$link_end" TAVORIN_VETH_GATEWAY="$gateway_end" in_namespace "$@"
