<?xml version='1.0' encoding='utf-8'?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>halvard-cli</name>
    <message numerus="yes">
        <source>%n AP(s)</source>
        <translation>
            <numerusform>%n AP</numerusform><numerusform>%n APs</numerusform></translation>
    </message>
    <message>
        <source>success</source>
        <translation>erfolgreich</translation>
    </message>
    <message>
        <source>operation failed</source>
        <translation>Vorgang fehlgeschlagen</translation>
    </message>
    <message>
        <source>timeout</source>
        <translation>Zeitüberschreitung</translation>
    </message>
    <message>
        <source>telnet is on</source>
        <translation>Telnet ist an</translation>
    </message>
    <message>
        <source>telnet is off</source>
        <translation>Telnet ist aus</translation>
    </message>
    <message>
        <source>telnet state unknown</source>
        <translation>Telnet-Zustand unbekannt</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Modell</translation>
    </message>
    <message>
        <source>Svn</source>
        <translation>Svn</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>Condition</source>
        <translation>Zustand</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>busy</source>
        <translation>beschäftigt</translation>
    </message>
    <message>
        <source>IP repeated</source>
        <translation>IP doppelt</translation>
    </message>
    <message>
        <source>different segment</source>
        <translation>anderes Segment</translation>
    </message>
    <message>
        <source>update offered</source>
        <translation>Update verfügbar</translation>
    </message>
    <message>
        <source>multiple</source>
        <translation>mehrere</translation>
    </message>
    <message>
        <source>normal</source>
        <translation>normal</translation>
    </message>
    <message>
        <source>being restarted</source>
        <translation>wird neu gestartet</translation>
    </message>
    <message>
        <source>being restored</source>
        <translation>wird zurückgesetzt</translation>
    </message>
    <message>
        <source>being upgraded</source>
        <translation>wird aktualisiert</translation>
    </message>
    <message>
        <source>password error</source>
        <translation>Passwort falsch</translation>
    </message>
    <message>
        <source>IP conflict</source>
        <translation>IP-Konflikt</translation>
    </message>
    <message>
        <source>result %1</source>
        <translation>Ergebnis %1</translation>
    </message>
    <message>
        <source>IP change</source>
        <translation>IP-Änderung</translation>
    </message>
    <message>
        <source>password change</source>
        <translation>Passwortänderung</translation>
    </message>
    <message>
        <source>quick setting</source>
        <translation>Schnelleinstellung</translation>
    </message>
    <message>
        <source>refresh</source>
        <translation>Aktualisierung</translation>
    </message>
    <message>
        <source>reboot</source>
        <translation>Neustart</translation>
    </message>
    <message>
        <source>factory reset</source>
        <translation>Werkseinstellungen</translation>
    </message>
    <message>
        <source>upgrade</source>
        <translation>Firmware-Update</translation>
    </message>
    <message>
        <source>AC registration</source>
        <translation>AC-Anmeldung</translation>
    </message>
    <message>
        <source>LED state</source>
        <translation>LED-Zustand</translation>
    </message>
    <message>
        <source>action %1</source>
        <translation>Aktion %1</translation>
    </message>
    <message>
        <source>Not a MAC address: %1</source>
        <translation>Keine MAC-Adresse: %1</translation>
    </message>
    <message>
        <source>Missing arguments; see 'halvard-cli help'.</source>
        <translation>Argumente fehlen; siehe 'halvard-cli help'.</translation>
    </message>
    <message>
        <source>Unexpected argument: %1</source>
        <translation>Unerwartetes Argument: %1</translation>
    </message>
    <message>
        <source>LED state must be normal, twinkle, off or 1 to 3: %1</source>
        <translation>Der LED-Zustand muss normal, twinkle, off oder 1 bis 3 sein: %1</translation>
    </message>
    <message>
        <source>'set' needs at least one MAC and one key=value setting.</source>
        <translation>'set' braucht mindestens eine MAC und eine Einstellung Schlüssel=Wert.</translation>
    </message>
    <message>
        <source>'ip' takes a MAC and the new address.</source>
        <translation>'ip' erwartet eine MAC und die neue Adresse.</translation>
    </message>
    <message>
        <source>'telnet' takes query, open or close and the AP's address.</source>
        <translation>'telnet' erwartet query, open oder close und die Adresse des AP.</translation>
    </message>
    <message>
        <source>Unknown telnet action: %1</source>
        <translation>Unbekannte Telnet-Aktion: %1</translation>
    </message>
    <message>
        <source>Option %1 needs a value.</source>
        <translation>Option %1 braucht einen Wert.</translation>
    </message>
    <message>
        <source>Not a port number: %1</source>
        <translation>Keine Portnummer: %1</translation>
    </message>
    <message>
        <source>Unknown option: %1</source>
        <translation>Unbekannte Option: %1</translation>
    </message>
    <message>
        <source>Unknown command: %1</source>
        <translation>Unbekannter Befehl: %1</translation>
    </message>
    <message>
        <source>No command given; see 'halvard-cli help'.</source>
        <translation>Kein Befehl angegeben; siehe 'halvard-cli help'.</translation>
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
  ip MAC ADDRESS               change an AP's IP address
  upgrade MAC...               upgrade firmware from the local web server
  telnet query|open|close ADDRESS  the AP's telnet service, over MQTT

Options:
  -p, --password TEXT   management password (default: the device default)
  --json, --csv         scan output format (default: a table)
  --app-dir DIR         where webserver/ (firmware library) lives
  --broker-port PORT    MQTT port for telnet (default 1883)
  -q, --quiet           no progress line
  -v, --verbose         the tool's debug log on standard error

Exit status: 0 when every AP succeeded, 1 when any failed or timed out,
2 for bad usage or an unusable network.
</source>
        <translation>Aufruf: halvard-cli [Optionen] BEFEHL [Argumente]

Befehle (alle außer telnet suchen zuerst in zwei Phasen, etwa 35 s):
  scan                         gefundene APs bewertet auflisten
  reboot MAC...                APs neu starten
  reset MAC...                 Werkseinstellungen herstellen
  led normal|twinkle|off MAC...  LED-Zustand setzen
  set MAC... SCHLÜSSEL=WERT... Schnelleinstellungen (Ipaddr, Gateway, Dns1, APName,
                               Ssid2g, WlanKey2g, Channel2g, TxPower2g, Ssid5g, ...)
  password NEU MAC...          Verwaltungspasswort ändern
  ip MAC ADRESSE               IP-Adresse eines AP ändern
  upgrade MAC...               Firmware vom lokalen Webserver aktualisieren
  telnet query|open|close ADRESSE  Telnet-Dienst des AP, über MQTT

Optionen:
  -p, --password TEXT   Verwaltungspasswort (Vorgabe: das des Geräts ab Werk)
  --json, --csv         Ausgabeformat der Suche (Vorgabe: Tabelle)
  --app-dir ORDNER      wo webserver/ (Firmware-Bibliothek) liegt
  --broker-port PORT    MQTT-Port für telnet (Vorgabe 1883)
  -q, --quiet           keine Fortschrittszeile
  -v, --verbose         Debug-Protokoll des Programms auf der Fehlerausgabe

Rückgabewert: 0, wenn jeder AP erfolgreich war, 1, wenn einer fehlschlug oder nicht
antwortete, 2 bei falschem Aufruf oder unbrauchbarem Netzwerk.
</translation>
    </message>
</context>
<context>
    <name>norvik::regist::Controller</name>
    <message>
        <source>No actionable AP selected!</source>
        <translation>Kein bearbeitbarer AP ausgewählt!</translation>
    </message>
    <message>
        <source>The AP that is selected don't support this operation!</source>
        <translation>Der ausgewählte AP unterstützt diesen Vorgang nicht!</translation>
    </message>
    <message>
        <source>The IP address already exists!</source>
        <translation>Die IP-Adresse ist schon vergeben!</translation>
    </message>
    <message>
        <source>The IP address has not changed!</source>
        <translation>Die IP-Adresse hat sich nicht geändert!</translation>
    </message>
    <message>
        <source>Operation success</source>
        <translation>Vorgang erfolgreich</translation>
    </message>
    <message>
        <source>Operation failed</source>
        <translation>Vorgang fehlgeschlagen</translation>
    </message>
    <message>
        <source>Overtime</source>
        <translation>Zeitüberschreitung</translation>
    </message>
    <message>
        <source>Unknow</source>
        <translation>Unbekannt</translation>
    </message>
</context>
<context>
    <name>norvik::regist::FirmwareManager</name>
    <message>
        <source>The file format is incorrect!</source>
        <translation>Das Dateiformat ist falsch!</translation>
    </message>
    <message>
        <source>The file upload failed!</source>
        <translation>Das Hochladen der Datei ist fehlgeschlagen!</translation>
    </message>
</context>
<context>
    <name>norvik::regist::cli::CliSession</name>
    <message>
        <source>Send message failed! Please check the network adapter.</source>
        <translation>Senden fehlgeschlagen! Bitte den Netzwerkadapter prüfen.</translation>
    </message>
    <message>
        <source>There are two or more network cards, please turn off and keep one.</source>
        <translation>Es sind zwei oder mehr Netzwerkkarten aktiv; bitte nur eine eingeschaltet lassen.</translation>
    </message>
    <message>
        <source>The network card initialization failed, please check!</source>
        <translation>Die Netzwerkkarte ließ sich nicht einrichten, bitte prüfen!</translation>
    </message>
    <message>
        <source>Scanning: %1 of %2 s, %3 AP(s) rated</source>
        <translation>Suche: %1 von %2 s, %3 AP(s) bewertet</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>nicht gefunden</translation>
    </message>
    <message>
        <source>skipped (busy, or not in a condition for this operation)</source>
        <translation>übersprungen (beschäftigt oder nicht in einem Zustand für diesen Vorgang)</translation>
    </message>
    <message>
        <source>The firmware web server did not start on port %1.</source>
        <translation>Der Firmware-Webserver ist auf Port %1 nicht gestartet.</translation>
    </message>
    <message>
        <source>No firmware files available for upgrade!</source>
        <translation>Keine Firmware-Dateien für das Update vorhanden!</translation>
    </message>
    <message>
        <source>There is no selection of AP that needs to be upgraded!</source>
        <translation>Unter den ausgewählten APs braucht keiner ein Update!</translation>
    </message>
    <message>
        <source>sent; no answer (not awaited for this kind of AP)</source>
        <translation>gesendet; keine Antwort (bei dieser AP-Art wird keine erwartet)</translation>
    </message>
</context>
</TS>