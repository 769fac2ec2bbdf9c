<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CliSession</name>
    <message>
        <source>Send message failed! Please check the network adapter.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There are two or more network cards, please turn off and keep one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The network card initialization failed, please check!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scanning: %1 of %2 s, %3 AP(s) rated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>skipped (busy, or not in a condition for this operation)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The firmware web server did not start on port %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No firmware files available for upgrade!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no selection of AP that needs to be upgraded!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sent; no answer (not awaited for this kind of AP)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Controller</name>
    <message>
        <source>Operation success</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Operation failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overtime</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknow</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FirmwareManager</name>
    <message>
        <source>The file format is incorrect!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file upload failed!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>halvard-cli</name>
    <message numerus="yes">
        <source>%n AP(s)</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>success</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>operation failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>timeout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>telnet is on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>telnet is off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>telnet state unknown</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>norvik::regist::Controller</name>
    <message>
        <source>No actionable AP selected!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The AP that is selected don&apos;t support this operation!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The IP address already exists!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The IP address has not changed!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>norvik::regist::cli</name>
    <message>
        <source>MAC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Svn</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Condition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>busy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP repeated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>different segment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>update offered</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>multiple</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>being restarted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>being restored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>being upgraded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>success</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>password error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>operation failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP conflict</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>timeout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>result %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>password change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>quick setting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>reboot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>factory reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>upgrade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AC registration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LED state</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>action %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not a MAC address: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Missing arguments; see &apos;halvard-cli help&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unexpected argument: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LED state must be normal, twinkle, off or 1 to 3: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;set&apos; needs at least one MAC and one key=value setting.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;ip&apos; takes a MAC and the new address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;telnet&apos; takes query, open or close and the AP&apos;s address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown telnet action: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Option %1 needs a value.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not a port number: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown option: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown command: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No command given; see &apos;halvard-cli help&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: halvard-cli [options] COMMAND [arguments]

Commands (all but telnet run the two-phase scan first, about 35 s):
  scan                         list the APs found, rated
  reboot MAC...                reboot APs
  reset MAC...                 restore factory settings
  led normal|twinkle|off MAC...  set the LED state
  set MAC... KEY=VALUE...      quick settings (Ipaddr, Gateway, Dns1, APName,
                               Ssid2g, WlanKey2g, Channel2g, TxPower2g, Ssid5g, ...)
  password NEW MAC...          change the management password
  ip MAC ADDRESS               change an AP&apos;s IP address
  upgrade MAC...               upgrade firmware from the local web server
  telnet query|open|close ADDRESS  the AP&apos;s telnet service, over MQTT

Options:
  -p, --password TEXT   management password (default: the device default)
  --json, --csv         scan output format (default: a table)
  --app-dir DIR         where webserver/ (firmware library) lives
  --broker-port PORT    MQTT port for telnet (default 1883)
  -q, --quiet           no progress line
  -v, --verbose         the tool&apos;s debug log on standard error

Exit status: 0 when every AP succeeded, 1 when any failed or timed out,
2 for bad usage or an unusable network.
</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
