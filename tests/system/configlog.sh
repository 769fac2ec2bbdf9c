#!/usr/bin/env bash
# The configurations kept of each AP through scans and operations of separate command-line runs: a
# row only for a change, the change an operation made told apart from one made elsewhere, and what
# changed, keys hidden unless asked for.
source "$(dirname "$0")/systemlib.sh"
require_root
start_lan

HALL=02:77:00:01:00:22
WEST=02:77:00:01:00:25
history_file() { find "$SYSTEM_TMP/data" -name history.sqlite | head -n 1; }
# The sluggish AP answers a scan 7 s late, so a later run may be the first to read it.
rows() {
    sqlite3 "$(history_file)" \
        "SELECT count(*) FROM config_snapshots WHERE mac != '02:77:00:01:00:42'"
}
# causes MAC: the causes of its snapshots, oldest first, "outside" after a change from elsewhere.
causes() {
    cli config log "$1" --json >&2
    jq -r 'reverse | map(.cause + (if .outsideTool then "+outside" else "" end)) | join(" ")' <<<"$CLI_OUT"
}

cli scan
check "a scan keeps the configuration" test "$(causes "$HALL")" = "scan"
first_rows="$(rows)"
check "of every version 2 AP, not of the version 1 AP" test "$first_rows" -ge 5
check "the history file is readable by its owner only" test "$(stat -c %a "$(history_file)")" = 600

cli scan
check "a scan that finds nothing changed adds no row" test "$(rows)" -eq "$first_rows"

cli set "$HALL" Ssid2g=lab-net
check "the setting was sent" test "$CLI_RC" -eq 0
cli scan
check "the next read is the operation's after" test "$(causes "$HALL")" = "scan after-job"
cli config log "$HALL" --json
check "naming the operation" test "$(jq -r '.[0].operationKind' <<<"$CLI_OUT")" = settings

# Someone changes the AP elsewhere (its configuration file, here).
jq '(.aps[] | select(.mac == "02:77:00:01:00:22")) += {"Ssid2g": "rogue", "WlanKey5g": "new-secret-key"}' \
    "$MIXED_LAN" >"$SYSTEM_TMP/changed-lan.json"
"$SIMLAN" up "$SYSTEM_TMP/changed-lan.json" >/dev/null || { echo "FAILED: simlan up"; exit 1; }
cli scan
check "a later change is marked as made outside the tool" \
    test "$(causes "$HALL")" = "scan after-job scan+outside"
check "an AP nobody touched keeps its one row" test "$(causes "$WEST")" = "scan"

cli config diff "$HALL"
check "the diff names the network" grep -q "^Ssid2g .*lab-net .*rogue" <<<"$CLI_OUT"
check "and hides the key" bash -c "! grep -q -e new-secret-key -e sim-wlan-key <<<\"\$1\"" _ "$CLI_OUT"
check "the key's row says it changed" grep -q "^WlanKey5g .*\*\*\*\*\*\*\*\* .*\*\*\*\*\*\*\*\*" <<<"$CLI_OUT"
cli config diff "$HALL" --json
check "the JSON diff lists both members" \
    test "$(jq -r '[.changes[] | "\(.member)=\(.to)"] | join(" ")' <<<"$CLI_OUT")" = "Ssid2g=rogue WlanKey5g=********"
cli config diff "$HALL" --json --show-secrets
check "keys are shown when asked for" \
    test "$(jq -r '.changes[] | select(.member == "WlanKey5g") | "\(.from) \(.to)"' <<<"$CLI_OUT")" = "sim-wlan-key new-secret-key"
from="$(jq -r '.from.snapshot' <<<"$CLI_OUT")"
to="$(jq -r '.to.snapshot' <<<"$CLI_OUT")"
cli config diff "$HALL" "$to" "$from" --json
check "two snapshots by number, either way round" \
    test "$(jq -r '.changes[0] | "\(.member) \(.from) \(.to)"' <<<"$CLI_OUT")" = "Ssid2g rogue lab-net"
cli config diff "$HALL" 1 999999
check "an unknown snapshot is an error" test "$CLI_RC" -eq 1

# A baseline for the model of office-old (kind 23, SIM), taken from it: the hall AP's network
# differs since it was changed elsewhere.
OFFICE=02:77:00:01:00:23
cli config baseline set --model SIM --from "$OFFICE" --members Ssid2g,Nonexistent
check "a member the AP lacks is refused" test "$CLI_RC" -eq 1
cli config baseline set --model OTHER --from "$OFFICE"
check "another model than the AP's is refused" test "$CLI_RC" -eq 1
cli config baseline set --model SIM --from "$OFFICE"
check "the baseline is set" test "$CLI_RC" -eq 0
cli config baseline show --json
check "with the radio's members and their values" \
    test "$(jq -r '.[] | "\(.model) \(.kind) \(.members.Ssid2g) \(.members | keys | join(","))"' <<<"$CLI_OUT")" = "SIM 23 halvard-2g Channel2g,Ssid2g,TxPower2g"
cli config drift --json
check "drift is exit status 1" test "$CLI_RC" -eq 1
check "the hall AP drifted in its network" \
    test "$(jq -r --arg mac "$HALL" '.[] | select(.mac == $mac) | .members[] | "\(.member) \(.baseline) \(.actual)"' <<<"$CLI_OUT")" = "Ssid2g halvard-2g rogue"
check "the AP it was taken from did not" \
    test -z "$(jq -r --arg mac "$OFFICE" '.[] | select(.mac == $mac) | .mac' <<<"$CLI_OUT")"
check "APs of another kind are not held to it" \
    test -z "$(jq -r --arg mac "$WEST" '.[] | select(.mac == $mac) | .mac' <<<"$CLI_OUT")"
finish
