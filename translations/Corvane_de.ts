<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AgentConfig</name>
    <message>
        <source>The agent configuration %1 cannot be read.</source>
        <translation>Die Agent-Konfiguration %1 lässt sich nicht lesen.</translation>
    </message>
    <message>
        <source>The agent configuration %1 may be read by other users; allow its owner alone (chmod 600 %1).</source>
        <translation>Die Agent-Konfiguration %1 ist für andere Benutzer lesbar; erlauben Sie den Zugriff nur ihrem Eigentümer (chmod 600 %1).</translation>
    </message>
    <message>
        <source>The agent configuration %1 is not a valid INI file.</source>
        <translation>Die Agent-Konfiguration %1 ist keine gültige INI-Datei.</translation>
    </message>
    <message>
        <source>The agent configuration %1 lacks %2.</source>
        <translation>In der Agent-Konfiguration %1 fehlt %2.</translation>
    </message>
    <message>
        <source>The broker port in %1 is not a port number.</source>
        <translation>Der Broker-Port in %1 ist keine Portnummer.</translation>
    </message>
    <message>
        <source>The topic prefix in %1 is not valid.</source>
        <translation>Das Topic-Präfix in %1 ist ungültig.</translation>
    </message>
    <message>
        <source>The site name in %1 is not valid: 1 to 32 characters of a-z, 0-9 and -.</source>
        <translation>Der Standortname in %1 ist ungültig: 1 bis 32 Zeichen aus a-z, 0-9 und -.</translation>
    </message>
    <message>
        <source>The file %1 named in %2 cannot be read.</source>
        <translation>Die in %2 genannte Datei %1 lässt sich nicht lesen.</translation>
    </message>
</context>
<context>
    <name>ApFilter</name>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Update offered</source>
        <translation>Update verfügbar</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>Beschäftigt</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>IP repeated</source>
        <translation>IP doppelt</translation>
    </message>
    <message>
        <source>Other segment</source>
        <translation>Anderes Segment</translation>
    </message>
    <message>
        <source>Not answering</source>
        <translation>Antwortet nicht</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Ausgefallen</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
</context>
<context>
    <name>ApTexts</name>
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
        <translation>mehrfach bedienbar</translation>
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
        <source>success</source>
        <translation>erfolgreich</translation>
    </message>
    <message>
        <source>password error</source>
        <translation>Passwort falsch</translation>
    </message>
    <message>
        <source>operation failed</source>
        <translation>Vorgang fehlgeschlagen</translation>
    </message>
    <message>
        <source>IP conflict</source>
        <translation>IP-Konflikt</translation>
    </message>
    <message>
        <source>timeout</source>
        <translation>Zeitüberschreitung</translation>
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
        <source>queued</source>
        <translation>in der Warteschlange</translation>
    </message>
    <message>
        <source>request sent</source>
        <translation>Anfrage gesendet</translation>
    </message>
    <message>
        <source>download started</source>
        <translation>Download begonnen</translation>
    </message>
    <message>
        <source>downloading</source>
        <translation>wird heruntergeladen</translation>
    </message>
    <message>
        <source>downloading %1%</source>
        <translation>wird heruntergeladen, %1 %</translation>
    </message>
    <message>
        <source>downloaded</source>
        <translation>heruntergeladen</translation>
    </message>
    <message>
        <source>flashing</source>
        <translation>wird geschrieben</translation>
    </message>
    <message>
        <source>rebooting</source>
        <translation>startet neu</translation>
    </message>
    <message>
        <source>back</source>
        <translation>wieder erreichbar</translation>
    </message>
    <message>
        <source>verified</source>
        <translation>bestätigt</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>refused</source>
        <translation>abgelehnt</translation>
    </message>
    <message>
        <source>no download began</source>
        <translation>kein Download begonnen</translation>
    </message>
    <message>
        <source>download stalled</source>
        <translation>Download hängt</translation>
    </message>
    <message>
        <source>download failed</source>
        <translation>Download fehlgeschlagen</translation>
    </message>
    <message>
        <source>download too slow</source>
        <translation>Download zu langsam</translation>
    </message>
    <message>
        <source>MD5 mismatch reported</source>
        <translation>MD5-Abweichung gemeldet</translation>
    </message>
    <message>
        <source>did not restart</source>
        <translation>nicht neu gestartet</translation>
    </message>
    <message>
        <source>never came back</source>
        <translation>nicht wieder erreichbar</translation>
    </message>
    <message>
        <source>came back with the old revision</source>
        <translation>mit der alten Revision zurück</translation>
    </message>
    <message>
        <source>new revision not confirmed in time</source>
        <translation>neue Revision nicht rechtzeitig bestätigt</translation>
    </message>
    <message>
        <source>failed (%1): %2</source>
        <translation>fehlgeschlagen (%1): %2</translation>
    </message>
    <message>
        <source>failed: %1</source>
        <translation>fehlgeschlagen: %1</translation>
    </message>
</context>
<context>
    <name>ChangePwdDialog</name>
    <message>
        <source>Change Password</source>
        <translation>Passwort ändern</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>Fenster schließen</translation>
    </message>
    <message>
        <source>Original Password</source>
        <translation>Altes Passwort</translation>
    </message>
    <message>
        <source>New Password</source>
        <translation>Neues Passwort</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>ConfigDiff</name>
    <message>
        <source>added</source>
        <translation>hinzugekommen</translation>
    </message>
    <message>
        <source>removed</source>
        <translation>entfernt</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>geändert</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(keiner)</translation>
    </message>
</context>
<context>
    <name>InstanceLock</name>
    <message>
        <source>Process %1 holds the lock.</source>
        <translation>Prozess %1 hält die Sperre.</translation>
    </message>
    <message>
        <source>Process %1 (%2) holds the lock.</source>
        <translation>Prozess %1 (%2) hält die Sperre.</translation>
    </message>
    <message>
        <source>Port %1 is in use by process %2 (%3) of user %4.</source>
        <translation>Port %1 wird von Prozess %2 (%3) des Benutzers %4 belegt.</translation>
    </message>
    <message>
        <source>Port %1 is in use by user %2.</source>
        <translation>Port %1 wird vom Benutzer %2 belegt.</translation>
    </message>
    <message>
        <source>Port %1 is in use by another program.</source>
        <translation>Port %1 wird von einem anderen Programm belegt.</translation>
    </message>
</context>
<context>
    <name>NeighbourTable</name>
    <message>
        <source>This batch addresses %1 APs directly, but the system&apos;s neighbour table holds at most %2 entries (%3). Requests beyond it may be dropped by the system and those APs end with a time-out. Raise the limit, for example: sysctl -w %3=%4</source>
        <translation>Dieser Durchgang spricht %1 APs direkt an, die Nachbartabelle des Systems fasst aber höchstens %2 Einträge (%3). Anfragen darüber hinaus kann das System verwerfen, und diese APs enden mit einer Zeitüberschreitung. Erhöhen Sie die Grenze, zum Beispiel: sysctl -w %3=%4</translation>
    </message>
    <message>
        <source>The system&apos;s neighbour table overflowed %1 time(s) during this batch: requests to some APs were dropped (%2).</source>
        <translation>Die Nachbartabelle des Systems ist während dieses Durchgangs %1-mal übergelaufen: Anfragen an einige APs wurden verworfen (%2).</translation>
    </message>
</context>
<context>
    <name>OperationHistory</name>
    <message>
        <source>The operation history needs Qt&apos;s SQLite driver (Debian: libqt5sql5-sqlite).</source>
        <translation>Der Vorgangsverlauf braucht den SQLite-Treiber von Qt (Debian: libqt5sql5-sqlite).</translation>
    </message>
    <message>
        <source>The folder of the operation history %1 cannot be created.</source>
        <translation>Der Ordner des Vorgangsverlaufs %1 lässt sich nicht anlegen.</translation>
    </message>
    <message>
        <source>The operation history %1 cannot be opened: %2</source>
        <translation>Der Vorgangsverlauf %1 lässt sich nicht öffnen: %2</translation>
    </message>
    <message>
        <source>it cannot be read as a database (%1)</source>
        <translation>er lässt sich nicht als Datenbank lesen (%1)</translation>
    </message>
    <message>
        <source>it is damaged (%1)</source>
        <translation>er ist beschädigt (%1)</translation>
    </message>
    <message>
        <source>its version cannot be read (%1)</source>
        <translation>seine Version lässt sich nicht lesen (%1)</translation>
    </message>
    <message>
        <source>a newer version of the program wrote it (history version %1, this program reads up to %2)</source>
        <translation>eine neuere Programmversion hat ihn geschrieben (Verlaufsversion %1, dieses Programm liest bis %2)</translation>
    </message>
    <message>
        <source>it is a database of another program</source>
        <translation>er ist die Datenbank eines anderen Programms</translation>
    </message>
    <message>
        <source>The operation history %1 cannot be used (%2) and cannot be set aside.</source>
        <translation>Der Vorgangsverlauf %1 ist nicht nutzbar (%2) und lässt sich nicht beiseitelegen.</translation>
    </message>
    <message>
        <source>The operation history %1 could not be used: %2. It was kept as %3 and a new history was started.</source>
        <translation>Der Vorgangsverlauf %1 war nicht nutzbar: %2. Er wurde als %3 aufbewahrt und ein neuer Verlauf begonnen.</translation>
    </message>
    <message>
        <source>The operation history %1 cannot be written: %2</source>
        <translation>Der Vorgangsverlauf %1 lässt sich nicht schreiben: %2</translation>
    </message>
    <message>
        <source>no answer yet</source>
        <translation>noch keine Antwort</translation>
    </message>
    <message>
        <source>sent (no answer awaited)</source>
        <translation>gesendet (keine Antwort erwartet)</translation>
    </message>
    <message>
        <source>window</source>
        <translation>Fenster</translation>
    </message>
    <message>
        <source>command line</source>
        <translation>Befehlszeile</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Operation</source>
        <translation>Vorgang</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>Started from</source>
        <translation>Gestartet über</translation>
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
        <source>Outcome</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Answered at</source>
        <translation>Beantwortet um</translation>
    </message>
    <message>
        <source>not sent</source>
        <translation>nicht gesendet</translation>
    </message>
    <message>
        <source>waiting to be sent</source>
        <translation>wartet auf das Senden</translation>
    </message>
    <message>
        <source>sent, answer awaited</source>
        <translation>gesendet, Antwort erwartet</translation>
    </message>
    <message>
        <source>answered</source>
        <translation>beantwortet</translation>
    </message>
    <message>
        <source>no answer in time</source>
        <translation>keine Antwort in der Zeit</translation>
    </message>
    <message>
        <source>busy</source>
        <translation>beschäftigt</translation>
    </message>
    <message>
        <source>not in normal condition</source>
        <translation>nicht im Normalzustand</translation>
    </message>
    <message>
        <source>no update offered</source>
        <translation>kein Update angeboten</translation>
    </message>
    <message>
        <source>no fitting firmware</source>
        <translation>keine passende Firmware</translation>
    </message>
    <message>
        <source>not in the AP list</source>
        <translation>nicht in der AP-Liste</translation>
    </message>
    <message>
        <source>running</source>
        <translation>läuft</translation>
    </message>
    <message>
        <source>ended</source>
        <translation>beendet</translation>
    </message>
    <message>
        <source>interrupted</source>
        <translation>unterbrochen</translation>
    </message>
    <message>
        <source>AP state</source>
        <translation>AP-Zustand</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>Grund</translation>
    </message>
    <message>
        <source>Operation state</source>
        <translation>Zustand des Vorgangs</translation>
    </message>
    <message>
        <source>The operation history %1 cannot be created: %2</source>
        <translation>Der Vorgangsverlauf %1 lässt sich nicht anlegen: %2</translation>
    </message>
    <message>
        <source>The operation history %1 is readable by others and cannot be made private: %2</source>
        <translation>Der Vorgangsverlauf %1 ist für andere lesbar und lässt sich nicht auf den Eigentümer beschränken: %2</translation>
    </message>
    <message>
        <source>scan</source>
        <translation>Suche</translation>
    </message>
    <message>
        <source>before operation</source>
        <translation>vor dem Vorgang</translation>
    </message>
    <message>
        <source>after operation</source>
        <translation>nach dem Vorgang</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>New Password</source>
        <translation>Neues Passwort</translation>
    </message>
    <message>
        <source>Original Password</source>
        <translation>Altes Passwort</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Montag</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>Dienstag</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>Mittwoch</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>Donnerstag</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>Freitag</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>Samstag</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>Sonntag</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>2G SSID wireless password</source>
        <translation>2,4G-WLAN-Passwort</translation>
    </message>
    <message>
        <source>5G SSID wireless password</source>
        <translation>5G-WLAN-Passwort</translation>
    </message>
    <message>
        <source>SSID is empty to indicate that SSID is not modified</source>
        <translation>Eine leere SSID bedeutet, dass die SSID nicht geändert wird</translation>
    </message>
    <message>
        <source>Ip address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>AC Host address</source>
        <translation>Adresse des AC</translation>
    </message>
    <message>
        <source>AC Port</source>
        <translation>AC-Port</translation>
    </message>
    <message>
        <source>AC User</source>
        <translation>AC-Benutzer</translation>
    </message>
    <message>
        <source>Operation password</source>
        <translation>Bedienpasswort</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>Subnetzmaske</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC-Adresse</translation>
    </message>
    <message>
        <source>AP Name</source>
        <translation>AP-Name</translation>
    </message>
    <message>
        <source>Manage Password</source>
        <translation>Verwaltungspasswort</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>Ändern</translation>
    </message>
    <message>
        <source>Wireless Settings</source>
        <translation>WLAN-Einstellungen</translation>
    </message>
    <message>
        <source>SSID</source>
        <translation>SSID</translation>
    </message>
    <message>
        <source>Wireless Password</source>
        <translation>WLAN-Passwort</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Kanal</translation>
    </message>
    <message>
        <source>Tx Power</source>
        <translation>Sendeleistung</translation>
    </message>
    <message>
        <source>AC Host IP Address</source>
        <translation>IP-Adresse des AC</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Operation Password</source>
        <translation>Bedienpasswort</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Cancellation</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source> is not valid ip address</source>
        <translation> ist keine gültige IP-Adresse</translation>
    </message>
    <message>
        <source> can only contain Chinese, English, digital and the following special character: !@#^&amp;*()+_-={}[]|:.?</source>
        <translation> darf nur chinesische und englische Zeichen, Ziffern und diese Sonderzeichen enthalten: !@#^&amp;*()+_-={}[]|:.?</translation>
    </message>
    <message>
        <source> maximum length cannot exceed 32 bits</source>
        <translation> darf höchstens 32 Byte lang sein</translation>
    </message>
    <message>
        <source> front and rear ends can&apos;t not be space character</source>
        <translation> darf nicht mit einem Leerzeichen beginnen oder enden</translation>
    </message>
    <message>
        <source> can&apos;t not be angle of characters and Chinese characters</source>
        <translation> darf keine Vollbreitenzeichen und keine chinesischen Zeichen enthalten</translation>
    </message>
    <message>
        <source> can&apos;t not be space ~$%&quot;&lt;&gt;`\;&apos;,/ character</source>
        <translation> darf kein Leerzeichen und keines der Zeichen ~$%&quot;&lt;&gt;`\;&apos;,/ enthalten</translation>
    </message>
    <message>
        <source> can&apos;t less than eight</source>
        <translation> muss mindestens acht Zeichen lang sein</translation>
    </message>
    <message>
        <source> can not be null or empty</source>
        <translation> darf nicht leer sein</translation>
    </message>
    <message>
        <source>Do you give up this amendment?</source>
        <translation>Diese Änderung verwerfen?</translation>
    </message>
    <message>
        <source>Manage password can not be null or empty</source>
        <translation>Das Verwaltungspasswort darf nicht leer sein</translation>
    </message>
    <message>
        <source>%1 is Null.</source>
        <translation>%1 ist leer.</translation>
    </message>
    <message>
        <source>%1 is not valid.</source>
        <translation>%1 ist ungültig.</translation>
    </message>
    <message>
        <source>The %1 wireless password was cleared: that network becomes open to everyone. Apply anyway?</source>
        <translation>Das WLAN-Passwort für %1 wurde gelöscht: dieses Netz wird für jeden offen. Trotzdem übernehmen?</translation>
    </message>
</context>
<context>
    <name>SiteCommandLedger</name>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
</context>
<context>
    <name>SiteDatabase</name>
    <message>
        <source>The site&apos;s files need Qt&apos;s SQLite driver (Debian: libqt5sql5-sqlite).</source>
        <translation>Die Dateien des Standorts brauchen den SQLite-Treiber von Qt (Debian: libqt5sql5-sqlite).</translation>
    </message>
    <message>
        <source>The folder of %1 cannot be created.</source>
        <translation>Der Ordner von %1 kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>%1 cannot be created: %2</source>
        <translation>%1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>%1 cannot be made private: %2</source>
        <translation>%1 kann nicht auf den Eigentümer beschränkt werden: %2</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>%1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>%1 cannot be used: %2</source>
        <translation>%1 kann nicht verwendet werden: %2</translation>
    </message>
</context>
<context>
    <name>SiteProtocol</name>
    <message>
        <source>The message is too large.</source>
        <translation>Die Nachricht ist zu groß.</translation>
    </message>
    <message>
        <source>The message is not a JSON object.</source>
        <translation>Die Nachricht ist kein JSON-Objekt.</translation>
    </message>
    <message>
        <source>The message has a version this program does not know.</source>
        <translation>Die Nachricht hat eine Version, die dieses Programm nicht kennt.</translation>
    </message>
    <message>
        <source>A member of the message has the wrong type.</source>
        <translation>Ein Feld der Nachricht hat den falschen Typ.</translation>
    </message>
    <message>
        <source>The message has a member this program does not know.</source>
        <translation>Die Nachricht hat ein Feld, das dieses Programm nicht kennt.</translation>
    </message>
    <message>
        <source>The message lacks a member.</source>
        <translation>Der Nachricht fehlt ein Feld.</translation>
    </message>
    <message>
        <source>A member of the message has an invalid value.</source>
        <translation>Ein Feld der Nachricht hat einen ungültigen Wert.</translation>
    </message>
    <message>
        <source>The command id is invalid.</source>
        <translation>Die Befehlskennung ist ungültig.</translation>
    </message>
    <message>
        <source>A MAC address is invalid.</source>
        <translation>Eine MAC-Adresse ist ungültig.</translation>
    </message>
    <message>
        <source>The site does not know the operation.</source>
        <translation>Der Standort kennt den Vorgang nicht.</translation>
    </message>
    <message numerus="yes">
        <source>The command names more than %n AP(s).</source>
        <translation>
            <numerusform>Der Befehl nennt mehr als %n AP.</numerusform>
            <numerusform>Der Befehl nennt mehr als %n APs.</numerusform>
        </translation>
    </message>
    <message>
        <source>The command is too old (or dated in the future) to be run.</source>
        <translation>Der Befehl ist zu alt (oder in die Zukunft datiert), um ausgeführt zu werden.</translation>
    </message>
    <message>
        <source>The site found no AP to send the request to.</source>
        <translation>Der Standort fand keinen AP, an den die Anfrage gehen konnte.</translation>
    </message>
</context>
<context>
    <name>SiteSpool</name>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
</context>
<context>
    <name>TableExport</name>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 lässt sich nicht schreiben: %2</translation>
    </message>
</context>
<context>
    <name>TableExportDialog</name>
    <message>
        <source>CSV for spreadsheets (*.csv)</source>
        <translation>CSV für Tabellenkalkulation (*.csv)</translation>
    </message>
    <message>
        <source>JSON (*.json)</source>
        <translation>JSON (*.json)</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
</context>
<context>
    <name>baseDialog</name>
    <message>
        <source>Close window</source>
        <translation>Fenster schließen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>base_setting</name>
    <message>
        <source>Base Settings</source>
        <translation>Grundeinstellungen</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>Subnetzmaske</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>DNS</source>
        <translation>DNS</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC-Adresse</translation>
    </message>
    <message>
        <source>AP Name</source>
        <translation>AP-Name</translation>
    </message>
    <message>
        <source>Manage Password</source>
        <translation>Verwaltungspasswort</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>Ändern</translation>
    </message>
    <message>
        <source>Wireless Settings</source>
        <translation>WLAN-Einstellungen</translation>
    </message>
    <message>
        <source>2.4G</source>
        <translation>2,4G</translation>
    </message>
    <message>
        <source>5G</source>
        <translation>5G</translation>
    </message>
    <message>
        <source> SSID</source>
        <translation> SSID</translation>
    </message>
    <message>
        <source>Wireless Password</source>
        <translation>WLAN-Passwort</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Kanal</translation>
    </message>
    <message>
        <source>Tx Power</source>
        <translation>Sendeleistung</translation>
    </message>
    <message>
        <source> Channel</source>
        <translation> Kanal</translation>
    </message>
    <message>
        <source>AC Host IP Address</source>
        <translation>IP-Adresse des AC</translation>
    </message>
    <message>
        <source>AC Port</source>
        <translation>AC-Port</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Operation Password</source>
        <translation>Bedienpasswort</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Cancellation</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
</context>
<context>
    <name>halvard-cli</name>
    <message numerus="yes">
        <source>%n AP(s)</source>
        <translation>
            <numerusform>%n AP</numerusform>
            <numerusform>%n APs</numerusform>
        </translation>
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
        <source>Not a MAC address: %1</source>
        <translation>Keine MAC-Adresse: %1</translation>
    </message>
    <message>
        <source>Missing arguments; see &apos;halvard-cli help&apos;.</source>
        <translation>Argumente fehlen; siehe &apos;halvard-cli help&apos;.</translation>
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
        <source>&apos;set&apos; needs at least one MAC and one key=value setting.</source>
        <translation>&apos;set&apos; braucht mindestens eine MAC und eine Einstellung key=value.</translation>
    </message>
    <message>
        <source>&apos;ip&apos; takes a MAC and the new address.</source>
        <translation>&apos;ip&apos; erwartet eine MAC und die neue Adresse.</translation>
    </message>
    <message>
        <source>&apos;telnet&apos; takes query, open or close and the AP&apos;s address.</source>
        <translation>&apos;telnet&apos; erwartet query, open oder close und die Adresse des AP.</translation>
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
        <source>No command given; see &apos;halvard-cli help&apos;.</source>
        <translation>Kein Befehl angegeben; siehe &apos;halvard-cli help&apos;.</translation>
    </message>
    <message>
        <source>Unknown operation kind: %1 (ip-change, password, settings, reboot, reset, upgrade, ac, led)</source>
        <translation>Unbekannte Vorgangsart: %1 (ip-change, password, settings, reboot, reset, upgrade, ac, led)</translation>
    </message>
    <message>
        <source>Unknown outcome: %1 (success, password-error, failed, ip-conflict, timeout, not-awaited, pending)</source>
        <translation>Unbekanntes Ergebnis: %1 (success, password-error, failed, ip-conflict, timeout, not-awaited, pending)</translation>
    </message>
    <message>
        <source>No operation recorded yet (%1).</source>
        <translation>Noch kein Vorgang aufgezeichnet (%1).</translation>
    </message>
    <message>
        <source>Program folder</source>
        <translation>Programmordner</translation>
    </message>
    <message>
        <source>Firmware web server</source>
        <translation>Firmware-Webserver</translation>
    </message>
    <message>
        <source>Node.js</source>
        <translation>Node.js</translation>
    </message>
    <message>
        <source>Firmware library</source>
        <translation>Firmware-Bibliothek</translation>
    </message>
    <message>
        <source>Product profile</source>
        <translation>Produktprofil</translation>
    </message>
    <message>
        <source>Translations</source>
        <translation>Übersetzungen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Web server state</source>
        <translation>Zustand des Webservers</translation>
    </message>
    <message>
        <source>User data</source>
        <translation>Benutzerdaten</translation>
    </message>
    <message>
        <source>  (MISSING)</source>
        <translation>  (FEHLT)</translation>
    </message>
    <message>
        <source>  (not yet created)</source>
        <translation>  (noch nicht angelegt)</translation>
    </message>
    <message>
        <source>Discovery repeats must be 0 to 10: %1</source>
        <translation>Die Wiederholungen der Suchanfragen müssen 0 bis 10 sein: %1</translation>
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
  history                      operations done so far, newest first, with each
                               AP&apos;s outcome (filters: --mac, --kind, --outcome)
  paths                        where the programs find their files and keep yours

Options:
  -p, --password TEXT   management password (default: the device default)
  --json, --csv         scan and history output format (default: a table)
  -o, --output FILE     scan, history: write FILE (CSV in UTF-8 with a byte order
                        mark, or JSON for a .json name or --json)
  --mac MAC, --kind KIND, --outcome OUTCOME   history filters
  --app-dir DIR         where webserver/ (firmware library) lives
  --broker-port PORT    MQTT port for telnet (default 1883)
  --discovery-repeats N send the scan&apos;s discovery requests N more times
                        while listening, for LANs that lose datagrams (0-10)
  -q, --quiet           no progress line
  -v, --verbose         the tool&apos;s debug log on standard error

Exit status: 0 when every AP succeeded, 1 when any failed or timed out,
2 for bad usage or an unusable network.
</source>
        <translation>Aufruf: halvard-cli [Optionen] COMMAND [Argumente]

Befehle (alle außer telnet suchen zuerst in zwei Phasen, etwa 35 s):
  scan                         gefundene APs bewertet auflisten
  reboot MAC...                APs neu starten
  reset MAC...                 Werkseinstellungen wiederherstellen
  led normal|twinkle|off MAC...  LED-Zustand setzen
  set MAC... KEY=VALUE...      Schnelleinstellungen (Ipaddr, Gateway, Dns1, APName,
                               Ssid2g, WlanKey2g, Channel2g, TxPower2g, Ssid5g, ...)
  password NEW MAC...          Verwaltungspasswort ändern
  ip MAC ADDRESS               IP-Adresse eines AP ändern
  upgrade MAC...               Firmware vom lokalen Webserver aktualisieren
  telnet query|open|close ADDRESS  Telnet-Dienst des AP, über MQTT
  history                      bisherige Vorgänge, neueste zuerst, mit dem Ergebnis
                               jedes AP (Filter: --mac, --kind, --outcome)
  paths                        wo die Programme ihre Dateien finden und Ihre ablegen

Optionen:
  -p, --password TEXT   Verwaltungspasswort (Vorgabe: das des Geräts ab Werk)
  --json, --csv         Ausgabeformat von scan und history (Vorgabe: Tabelle)
  -o, --output FILE     scan, history: FILE schreiben (CSV in UTF-8 mit Byte-Order-
                        Mark, oder JSON bei Namen auf .json oder mit --json)
  --mac MAC, --kind KIND, --outcome OUTCOME   Filter für history
  --app-dir DIR         Ort von webserver/ (Firmware-Bibliothek)
  --broker-port PORT    MQTT-Port für telnet (Vorgabe 1883)
  --discovery-repeats N die Suchanfragen des Scans beim Zuhören N-mal
                        wiederholen, für Netze, die Datagramme verlieren (0-10)
  -q, --quiet           keine Fortschrittszeile
  -v, --verbose         Debug-Protokoll auf der Standardfehlerausgabe

Rückgabewert: 0, wenn jeder AP erfolgreich war, 1 bei Fehler oder Zeitüberschreitung,
2 bei falschem Aufruf oder unbrauchbarem Netzwerk.
</translation>
    </message>
    <message>
        <source>Unknown setting, or a number setting without a number: %1</source>
        <translation>Unbekannte Einstellung, oder eine Zahleneinstellung ohne Zahl: %1</translation>
    </message>
    <message>
        <source>%1 needs a whole number above 0: %2</source>
        <translation>%1 braucht eine ganze Zahl über 0: %2</translation>
    </message>
    <message>
        <source>Not an address and port: %1 (PORT or ADDRESS:PORT)</source>
        <translation>Keine Adresse mit Port: %1 (PORT oder ADRESSE:PORT)</translation>
    </message>
    <message>
        <source>
Watching:
  watch                 discovery rounds until interrupted; one line for each AP
                        that goes down, comes back or appears (--json: one JSON
                        object per line)
  --interval SECONDS    from one round to the next (default 60, at least 35)
  --down-after N        rounds an AP may miss before it is down (default 3)
  --metrics [ADDRESS:]PORT  Prometheus metrics at /metrics (127.0.0.1 unless an
                        address is given)
</source>
        <translation>
Überwachen:
  watch                 Suchrunden bis zum Abbruch; eine Zeile für jeden AP, der
                        ausfällt, zurückkommt oder neu auftaucht (--json: ein
                        JSON-Objekt pro Zeile)
  --interval SEKUNDEN   von einer Runde zur nächsten (Vorgabe 60, mindestens 35)
  --down-after N        Runden, die ein AP verpassen darf, bevor er als ausgefallen
                        gilt (Vorgabe 3)
  --metrics [ADRESSE:]PORT  Prometheus-Metriken unter /metrics (127.0.0.1, sofern
                        keine Adresse angegeben ist)
</translation>
    </message>
    <message>
        <source>down</source>
        <translation>ausgefallen</translation>
    </message>
    <message>
        <source>back after %1 s</source>
        <translation>nach %1 s zurück</translation>
    </message>
    <message>
        <source>new</source>
        <translation>neu</translation>
    </message>
    <message>
        <source>(under maintenance)</source>
        <translation>(in Wartung)</translation>
    </message>
    <message>
        <source>&apos;config log&apos; takes a MAC; &apos;config diff&apos; a MAC and optionally two snapshot numbers.</source>
        <translation>&apos;config log&apos; erwartet eine MAC, &apos;config diff&apos; eine MAC und wahlweise zwei Schnappschussnummern.</translation>
    </message>
    <message>
        <source>Not a snapshot number: %1</source>
        <translation>Keine Schnappschussnummer: %1</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>Schnappschuss</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Cause</source>
        <translation>Anlass</translation>
    </message>
    <message>
        <source>Operation</source>
        <translation>Vorgang</translation>
    </message>
    <message>
        <source>Changed outside the tool</source>
        <translation>Außerhalb des Programms geändert</translation>
    </message>
    <message>
        <source>Changed members</source>
        <translation>Geänderte Einträge</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>ja</translation>
    </message>
    <message>
        <source>(first)</source>
        <translation>(erster)</translation>
    </message>
    <message numerus="yes">
        <source>Only %n configuration(s) of %1 kept: nothing to compare.</source>
        <translation>
            <numerusform>Nur %n Konfiguration von %1 aufbewahrt: nichts zu vergleichen.</numerusform>
            <numerusform>Nur %n Konfigurationen von %1 aufbewahrt: nichts zu vergleichen.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 has no snapshot %2 (see &apos;halvard-cli config log %1&apos;).</source>
        <translation>%1 hat keinen Schnappschuss %2 (siehe &apos;halvard-cli config log %1&apos;).</translation>
    </message>
    <message>
        <source>%1: snapshot %2 to %3</source>
        <translation>%1: Schnappschuss %2 bis %3</translation>
    </message>
    <message>
        <source>No member differs.</source>
        <translation>Kein Eintrag unterscheidet sich.</translation>
    </message>
    <message>
        <source>Member</source>
        <translation>Eintrag</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Änderung</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>Vorher</translation>
    </message>
    <message>
        <source>After</source>
        <translation>Nachher</translation>
    </message>
    <message>
        <source>No configuration kept yet (%1).</source>
        <translation>Noch keine Konfiguration aufbewahrt (%1).</translation>
    </message>
    <message>
        <source>No configuration of %1 kept yet.</source>
        <translation>Von %1 ist noch keine Konfiguration aufbewahrt.</translation>
    </message>
    <message>
        <source>
Configurations kept of each AP (every scan and operation keeps what changed):
  config log MAC               the AP&apos;s snapshots, newest first: time, cause
                               (scan, before or after an operation), changed
                               outside the tool, members changed
  config diff MAC [FROM TO]    what changed between two snapshots (default:
                               the last two); --json for scripts
  --show-secrets               show wireless keys instead of ********
</source>
        <translation>
Aufbewahrte Konfigurationen jedes APs (jede Suche und jeder Vorgang bewahrt, was sich geändert hat):
  config log MAC               die Schnappschüsse des APs, neueste zuerst: Zeit, Anlass
                               (Suche, vor oder nach einem Vorgang), außerhalb des
                               Programms geändert, geänderte Einträge
  config diff MAC [VON BIS]    was sich zwischen zwei Schnappschüssen geändert hat
                               (Vorgabe: die letzten zwei); --json für Skripte
  --show-secrets               WLAN-Schlüssel zeigen statt ********
</translation>
    </message>
    <message>
        <source>  --notify              the alerts (not under maintenance) as desktop notifications
                        too, for the APs and models chosen in the settings
</source>
        <translation>  --notify              die Meldungen (außer bei Wartung) auch als Desktop-
                        Benachrichtigungen, für die in den Einstellungen gewählten
                        APs und Modelle
</translation>
    </message>
    <message>
        <source>&apos;config baseline set&apos; takes --model MODEL --from MAC [--members A,B,...].</source>
        <translation>&apos;config baseline set&apos; erwartet --model MODELL --from MAC [--members A,B,...].</translation>
    </message>
    <message>
        <source>Unknown config command: %1 (log, diff, baseline, drift)</source>
        <translation>Unbekannter config-Befehl: %1 (log, diff, baseline, drift)</translation>
    </message>
    <message>
        <source>%1 has no member %2.</source>
        <translation>%1 hat keinen Eintrag %2.</translation>
    </message>
    <message>
        <source>%1 is of model %2, not %3.</source>
        <translation>%1 ist vom Modell %2, nicht %3.</translation>
    </message>
    <message>
        <source>The baseline could not be written.</source>
        <translation>Die Sollwerte ließen sich nicht schreiben.</translation>
    </message>
    <message>
        <source>Baseline of %1 (kind %2) set from %3: %4</source>
        <translation>Sollwerte für %1 (Art %2) von %3 übernommen: %4</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>Set at</source>
        <translation>Festgelegt am</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>Baseline</source>
        <translation>Sollwert</translation>
    </message>
    <message>
        <source>Actual</source>
        <translation>Tatsächlich</translation>
    </message>
    <message numerus="yes">
        <source>%n AP(s) drifted</source>
        <translation>
            <numerusform>%n AP ist abgewichen</numerusform>
            <numerusform>%n APs sind abgewichen</numerusform>
        </translation>
    </message>
    <message>
        <source>  config baseline set --model MODEL --from MAC [--members A,B,...]
                               what the APs of that AP&apos;s model (kind and
                               soft model) are meant to have, from its newest
                               snapshot (default: SSIDs, channels, powers)
  config baseline show         the baselines with their values
  config drift                 the APs whose newest snapshot differs from
                               their model&apos;s baseline (exit status 1 if any)
</source>
        <translation>  config baseline set --model MODELL --from MAC [--members A,B,...]
                               was die APs des Modells dieses APs (Art und
                               Softwaremodell) haben sollen, aus seinem neuesten
                               Schnappschuss (Vorgabe: SSIDs, Kanäle, Sendeleistungen)
  config baseline show         die Sollwerte mit ihren Werten
  config drift                 die APs, deren neuester Schnappschuss von den
                               Sollwerten ihres Modells abweicht (Rückgabewert 1, wenn ja)
</translation>
    </message>
    <message>
        <source>&apos;maintenance&apos; takes on or off and MACs, or nothing to list.</source>
        <translation>'maintenance' nimmt on oder off und MACs, oder nichts zum Auflisten.</translation>
    </message>
    <message>
        <source>  maintenance [on|off MAC...]  lists, or sets, the APs under maintenance:
                        the watch follows them but raises no alert
</source>
        <translation>  maintenance [on|off MAC...]  listet oder setzt die APs in Wartung: die
                        Überwachung verfolgt sie, meldet aber nichts
</translation>
    </message>
</context>
<context>
    <name>historyDialog</name>
    <message>
        <source>Operation History</source>
        <translation>Vorgangsverlauf</translation>
    </message>
    <message>
        <source>Show:</source>
        <translation>Anzeigen:</translation>
    </message>
    <message>
        <source>Only this AP</source>
        <translation>Nur dieser AP</translation>
    </message>
    <message>
        <source>Only this kind of operation</source>
        <translation>Nur diese Vorgangsart</translation>
    </message>
    <message>
        <source>Only this outcome</source>
        <translation>Nur dieses Ergebnis</translation>
    </message>
    <message>
        <source>Export CSV...</source>
        <translation>CSV exportieren...</translation>
    </message>
</context>
<context>
    <name>lightControllerDialog</name>
    <message>
        <source>Light Controller</source>
        <translation>LED-Steuerung</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>Fenster schließen</translation>
    </message>
    <message>
        <source>     Click &quot;Twinkle&quot; button to open position detection, AP light begins to slow flash;Click the &quot;Lighting Form&quot; button to stop the flash and restore the normal state;Click &quot;Close&quot; button AP lamp out.</source>
        <translation>     &quot;Blinken&quot; startet die Ortung, die LED des AP blinkt langsam; &quot;Normal&quot; beendet das Blinken und stellt den normalen Zustand wieder her; &quot;Aus&quot; schaltet die LED des AP aus.</translation>
    </message>
    <message>
        <source>The AP&apos;s LED flashes slowly, so that the AP can be found.</source>
        <translation>Die LED des AP blinkt langsam, damit man den AP findet.</translation>
    </message>
    <message>
        <source>Twinkle</source>
        <translation>Blinken</translation>
    </message>
    <message>
        <source>The AP&apos;s LED lights as normal again.</source>
        <translation>Die LED des AP leuchtet wieder normal.</translation>
    </message>
    <message>
        <source>Lighting Form</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Switches the AP&apos;s LED off.</source>
        <translation>Schaltet die LED des AP aus.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Aus</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Runs one site&apos;s APs for consoles over MQTT.</source>
        <translation>Betreibt die APs eines Standorts für Konsolen über MQTT.</translation>
    </message>
    <message>
        <source>The agent configuration file (default: %1).</source>
        <translation>Die Konfigurationsdatei des Agenten (Standard: %1).</translation>
    </message>
    <message>
        <source>The folder %1 cannot be made.</source>
        <translation>Der Ordner %1 lässt sich nicht anlegen.</translation>
    </message>
    <message>
        <source>The network card initialization failed, please check!</source>
        <translation>Die Netzwerkkarte ließ sich nicht einrichten, bitte prüfen!</translation>
    </message>
</context>
<context>
    <name>mainWindow</name>
    <message>
        <source>Access Point Manager</source>
        <translation>Access-Point-Verwaltung</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Check All</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>LED Check</source>
        <translation>LED-Ortung</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>Neustart</translation>
    </message>
    <message>
        <source>Reboot Schedule</source>
        <translation>Neustartplan</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Upload Firmware</source>
        <translation>Firmware hochladen</translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation>Firmware aktualisieren</translation>
    </message>
</context>
<context>
    <name>norvik::regist::AcRegistrationWait</name>
    <message>
        <source>The AC registration got no answer in time.</source>
        <translation>Die AC-Anmeldung bekam nicht rechtzeitig eine Antwort.</translation>
    </message>
</context>
<context>
    <name>norvik::regist::AlertNotifier</name>
    <message>
        <source>%1 is down</source>
        <translation>%1 ist ausgefallen</translation>
    </message>
    <message>
        <source>%1 is back</source>
        <translation>%1 ist wieder da</translation>
    </message>
    <message>
        <source>New AP: %1</source>
        <translation>Neuer AP: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n APs down</source>
        <translation>
            <numerusform>%n AP ausgefallen</numerusform>
            <numerusform>%n APs ausgefallen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n APs back</source>
        <translation>
            <numerusform>%n AP wieder da</numerusform>
            <numerusform>%n APs wieder da</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n new APs</source>
        <translation>
            <numerusform>%n neuer AP</numerusform>
            <numerusform>%n neue APs</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n APs down on %1</source>
        <translation>
            <numerusform>%n AP in %1 ausgefallen</numerusform>
            <numerusform>%n APs in %1 ausgefallen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n APs back on %1</source>
        <translation>
            <numerusform>%n AP in %1 wieder da</numerusform>
            <numerusform>%n APs in %1 wieder da</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n new APs on %1</source>
        <translation>
            <numerusform>%n neuer AP in %1</numerusform>
            <numerusform>%n neue APs in %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>und %n weiterer</numerusform>
            <numerusform>und %n weitere</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>norvik::regist::AlertTray</name>
    <message>
        <source>No system tray: alerts appear here.</source>
        <translation>Keine Taskleiste mit Statusbereich: Meldungen erscheinen hier.</translation>
    </message>
    <message>
        <source>No desktop notification service: alerts appear here.</source>
        <translation>Kein Benachrichtigungsdienst: Meldungen erscheinen hier.</translation>
    </message>
    <message>
        <source>Show window</source>
        <translation>Fenster zeigen</translation>
    </message>
    <message>
        <source>Watch</source>
        <translation>Überwachen</translation>
    </message>
    <message>
        <source>Close to the tray</source>
        <translation>Beim Schließen im Statusbereich bleiben</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message numerus="yes">
        <source>%n AP(s) down</source>
        <translation>
            <numerusform>%n AP ausgefallen</numerusform>
            <numerusform>%n APs ausgefallen</numerusform>
        </translation>
    </message>
    <message>
        <source>Every AP answers</source>
        <translation>Alle APs antworten</translation>
    </message>
</context>
<context>
    <name>norvik::regist::ApFilterBar</name>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Name, IP, MAC, version</source>
        <translation>Name, IP, MAC, Version</translation>
    </message>
</context>
<context>
    <name>norvik::regist::ApListTools</name>
    <message>
        <source>Operations are not recorded: %1</source>
        <translation>Vorgänge werden nicht aufgezeichnet: %1</translation>
    </message>
    <message>
        <source>No operation history is kept.</source>
        <translation>Es wird kein Vorgangsverlauf geführt.</translation>
    </message>
    <message>
        <source>Export AP list...</source>
        <translation>AP-Liste exportieren...</translation>
    </message>
    <message>
        <source>Operation history...</source>
        <translation>Vorgangsverlauf...</translation>
    </message>
</context>
<context>
    <name>norvik::regist::ApQuery</name>
    <message>
        <source>No AP was detected!</source>
        <translation>Kein AP gefunden!</translation>
    </message>
    <message>
        <source>Please scan the equipment first</source>
        <translation>Bitte zuerst nach Geräten suchen</translation>
    </message>
</context>
<context>
    <name>norvik::regist::ApRegistry</name>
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
    <name>norvik::regist::ApTableFiltering</name>
    <message>
        <source>Check box</source>
        <translation>Auswahlkästchen</translation>
    </message>
    <message>
        <source>Reset columns</source>
        <translation>Spalten zurücksetzen</translation>
    </message>
</context>
<context>
    <name>norvik::regist::ApTableModel</name>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Operation timeout!</source>
        <translation>Zeitüberschreitung!</translation>
    </message>
    <message>
        <source>Operation failed</source>
        <translation>Vorgang fehlgeschlagen</translation>
    </message>
    <message>
        <source>Password error!</source>
        <translation>Passwort falsch!</translation>
    </message>
    <message>
        <source>IP conflict!</source>
        <translation>IP-Konflikt!</translation>
    </message>
    <message>
        <source>Being restarted</source>
        <translation>Wird neu gestartet</translation>
    </message>
    <message>
        <source>Being restored</source>
        <translation>Wird zurückgesetzt</translation>
    </message>
    <message>
        <source>Being upgraded</source>
        <translation>Wird aktualisiert</translation>
    </message>
    <message>
        <source>Off(IP Repeated)</source>
        <translation>Aus (IP doppelt)</translation>
    </message>
    <message>
        <source>Off(Different Segments)</source>
        <translation>Aus (anderes Segment)</translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation>Firmware aktualisieren</translation>
    </message>
    <message>
        <source>%1, %2, %3, %4</source>
        <translation>%1, %2, %3, %4</translation>
    </message>
    <message>
        <source>Lights Control Location</source>
        <translation>Ortung per LED</translation>
    </message>
    <message>
        <source>Lights Control Location waits until the AP is idle</source>
        <translation>Leuchtensteuerung wartet, bis der AP bereit ist</translation>
    </message>
    <message>
        <source>Check %1</source>
        <translation>%1 auswählen</translation>
    </message>
    <message>
        <source>Link to %1</source>
        <translation>Link zu %1</translation>
    </message>
    <message>
        <source>Button, %1</source>
        <translation>Schaltfläche, %1</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>Nr.</translation>
    </message>
    <message>
        <source>AP Name</source>
        <translation>AP-Name</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Kanal</translation>
    </message>
    <message>
        <source>Client</source>
        <translation>Clients</translation>
    </message>
    <message>
        <source>Device Info</source>
        <translation>Geräteinfo</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>Hardware</source>
        <translation>Hardware</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Modell</translation>
    </message>
    <message>
        <source>SSID 2.4G</source>
        <translation>SSID 2,4G</translation>
    </message>
    <message>
        <source>SSID 5G</source>
        <translation>SSID 5G</translation>
    </message>
    <message>
        <source>Channel 2.4G</source>
        <translation>Kanal 2,4G</translation>
    </message>
    <message>
        <source>Channel 5G</source>
        <translation>Kanal 5G</translation>
    </message>
    <message>
        <source>Clients 2.4G</source>
        <translation>Clients 2,4G</translation>
    </message>
    <message>
        <source>Clients 5G</source>
        <translation>Clients 5G</translation>
    </message>
    <message>
        <source>Mask</source>
        <translation>Maske</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>gone since %1</source>
        <translation>weg seit %1</translation>
    </message>
    <message>
        <source>Last seen</source>
        <translation>Zuletzt gesehen</translation>
    </message>
    <message>
        <source>Up since</source>
        <translation>Erreichbar seit</translation>
    </message>
</context>
<context>
    <name>norvik::regist::Application</name>
    <message>
        <source>There&apos;s already a program running!</source>
        <translation>Das Programm läuft bereits!</translation>
    </message>
</context>
<context>
    <name>norvik::regist::BaseDialog</name>
    <message>
        <source>Confirmation</source>
        <translation>Bestätigung</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Meldung</translation>
    </message>
</context>
<context>
    <name>norvik::regist::BaseSettingWidget</name>
    <message>
        <source>2.4G SSID</source>
        <translation>2,4G-SSID</translation>
    </message>
    <message>
        <source>2.4G Wireless Password</source>
        <translation>2,4G-WLAN-Passwort</translation>
    </message>
    <message>
        <source>2.4G Channel</source>
        <translation>2,4G-Kanal</translation>
    </message>
    <message>
        <source>2.4G Tx Power</source>
        <translation>2,4G-Sendeleistung</translation>
    </message>
    <message>
        <source>5G SSID</source>
        <translation>5G-SSID</translation>
    </message>
    <message>
        <source>5G Wireless Password</source>
        <translation>5G-WLAN-Passwort</translation>
    </message>
    <message>
        <source>5G Channel</source>
        <translation>5G-Kanal</translation>
    </message>
    <message>
        <source>5G Tx Power</source>
        <translation>5G-Sendeleistung</translation>
    </message>
</context>
<context>
    <name>norvik::regist::BatchCommands</name>
    <message>
        <source>Please do the batch operation first!</source>
        <translation>Bitte zuerst den Sammelvorgang ausführen!</translation>
    </message>
    <message>
        <source>Don&apos;t have chosen device to set!</source>
        <translation>Kein Gerät zum Einstellen ausgewählt!</translation>
    </message>
    <message>
        <source>Apply Success!</source>
        <translation>Erfolgreich übernommen!</translation>
    </message>
    <message>
        <source>Are you sure to reboot the devices?</source>
        <translation>Die Geräte wirklich neu starten?</translation>
    </message>
    <message>
        <source>Are you sure this device to restore the factory?</source>
        <translation>Dieses Gerät wirklich auf Werkseinstellungen zurücksetzen?</translation>
    </message>
    <message>
        <source>There is no selection of AP that needs to be upgraded!</source>
        <translation>Unter den ausgewählten APs braucht keiner ein Update!</translation>
    </message>
    <message>
        <source>Are you sure the devices to update firmware?</source>
        <translation>Die Firmware dieser Geräte wirklich aktualisieren?</translation>
    </message>
    <message>
        <source>There is no selection of AP that need to restart at a time</source>
        <translation>Kein AP für den zeitgesteuerten Neustart ausgewählt</translation>
    </message>
    <message>
        <source>Upload File</source>
        <translation>Datei hochladen</translation>
    </message>
    <message>
        <source>The file upload Success!</source>
        <translation>Die Datei wurde hochgeladen!</translation>
    </message>
    <message>
        <source>Are you sure this device to update firmware?</source>
        <translation>Die Firmware dieses Geräts wirklich aktualisieren?</translation>
    </message>
    <message>
        <source>No firmware files available for upgrade!</source>
        <translation>Keine Firmware-Dateien für das Update vorhanden!</translation>
    </message>
    <message>
        <source>Please check correct firmware to upgrade.</source>
        <translation>Bitte die richtige Firmware für das Update wählen.</translation>
    </message>
    <message>
        <source>Checked APs hidden by the filter: %1. They will receive this command too. Go on?</source>
        <translation>Vom Filter ausgeblendete markierte APs: %1. Sie erhalten diesen Befehl ebenfalls. Fortfahren?</translation>
    </message>
</context>
<context>
    <name>norvik::regist::BatchSummary</name>
    <message>
        <source>Batch %1: %2 of %3 APs succeeded.</source>
        <translation>Sammelvorgang %1: %2 von %3 APs erfolgreich.</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Batch %1: sent to %2 APs that do not answer it; no result is awaited.</source>
        <translation>Sammelvorgang %1: an %2 APs gesendet, die darauf nicht antworten; kein Ergebnis erwartet.</translation>
    </message>
    <message>
        <source>Batch %1: no AP was sent the request.</source>
        <translation>Sammelvorgang %1: Die Anfrage ging an keinen AP.</translation>
    </message>
    <message>
        <source>not sent (no update offered or no fitting firmware)</source>
        <translation>nicht gesendet (kein Update verfügbar oder keine passende Firmware)</translation>
    </message>
    <message>
        <source>not sent (busy or not in normal condition)</source>
        <translation>nicht gesendet (beschäftigt oder nicht im Normalzustand)</translation>
    </message>
</context>
<context>
    <name>norvik::regist::ConfigurationOperations</name>
    <message>
        <source>No actionable AP selected!</source>
        <translation>Kein bearbeitbarer AP ausgewählt!</translation>
    </message>
    <message>
        <source>The AP that is selected don&apos;t support this operation!</source>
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
    <name>norvik::regist::FleetMetrics</name>
    <message>
        <source>The metrics cannot listen on %1 port %2: %3</source>
        <translation>Die Metriken können nicht auf %1 Port %2 lauschen: %3</translation>
    </message>
</context>
<context>
    <name>norvik::regist::HistoryDialog</name>
    <message>
        <source>History file: %1</source>
        <translation>Verlaufsdatei: %1</translation>
    </message>
    <message>
        <source>All APs</source>
        <translation>Alle APs</translation>
    </message>
    <message>
        <source>All operations</source>
        <translation>Alle Vorgänge</translation>
    </message>
    <message>
        <source>All outcomes</source>
        <translation>Alle Ergebnisse</translation>
    </message>
</context>
<context>
    <name>norvik::regist::MainWidget</name>
    <message>
        <source>The network card initialization failed, please check!</source>
        <translation>Die Netzwerkkarte ließ sich nicht einrichten, bitte prüfen!</translation>
    </message>
    <message>
        <source>Scanning: waiting for answers, %1 s left</source>
        <translation>Suche: warte auf Antworten, noch %1 s</translation>
    </message>
    <message>
        <source>Scanning: APs behind relaying APs, %1 s left</source>
        <translation>Suche: APs hinter weiterleitenden APs, noch %1 s</translation>
    </message>
    <message>
        <source>version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Access points</source>
        <translation>Access Points</translation>
    </message>
    <message>
        <source>No AP answered the scan. Usual causes: another program holds the management ports (UDP 41985-41998), a firewall drops the answers, or the APs are on another network adapter.</source>
        <translation>Kein AP hat auf die Suche geantwortet. Übliche Ursachen: ein anderes Programm belegt die Verwaltungsports (UDP 41985-41998), eine Firewall verwirft die Antworten, oder die APs hängen an einem anderen Netzwerkadapter.</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>Maximieren</translation>
    </message>
    <message>
        <source>E-Mail: %1</source>
        <translation>E-Mail: %1</translation>
    </message>
    <message>
        <source>Locate the current AP</source>
        <translation>Aktuellen AP orten</translation>
    </message>
    <message>
        <source>Update the current AP&apos;s firmware</source>
        <translation>Firmware des aktuellen AP aktualisieren</translation>
    </message>
    <message>
        <source>Space checks the current row, Enter shows it in the settings panel, %1 locates its AP by its LED, %2 updates its firmware.</source>
        <translation>Leertaste wählt die aktuelle Zeile aus, Eingabe zeigt sie im Einstellungsbereich, %1 ortet ihren AP per LED, %2 aktualisiert seine Firmware.</translation>
    </message>
</context>
<context>
    <name>norvik::regist::NetworkInterfacesManager</name>
    <message>
        <source>Send message failed! Please check the network adapter.</source>
        <translation>Senden fehlgeschlagen! Bitte den Netzwerkadapter prüfen.</translation>
    </message>
    <message>
        <source>There are two or more network cards, please turn off and keep one.</source>
        <translation>Es sind zwei oder mehr Netzwerkkarten aktiv; bitte nur eine eingeschaltet lassen.</translation>
    </message>
</context>
<context>
    <name>norvik::regist::RebootScheduleDialog</name>
    <message>
        <source>Please enter the reciprocal hour (1-240).</source>
        <translation>Bitte die Stunden bis zum Neustart eingeben (1-240).</translation>
    </message>
</context>
<context>
    <name>norvik::regist::ShortcutsQueryWidget</name>
    <message>
        <source>A total of find: </source>
        <translation>Gefunden insgesamt: </translation>
    </message>
    <message>
        <source> AP</source>
        <translation> AP</translation>
    </message>
</context>
<context>
    <name>norvik::regist::TelnetSetting</name>
    <message>
        <source>Successful operation!</source>
        <translation>Vorgang erfolgreich!</translation>
    </message>
    <message>
        <source>Operation failed!</source>
        <translation>Vorgang fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Operation timeout!</source>
        <translation>Zeitüberschreitung!</translation>
    </message>
    <message>
        <source>Telnet Opened!</source>
        <translation>Telnet eingeschaltet!</translation>
    </message>
    <message>
        <source>Telnet Closed!</source>
        <translation>Telnet ausgeschaltet!</translation>
    </message>
    <message>
        <source>Unkown error!</source>
        <translation>Unbekannter Fehler!</translation>
    </message>
    <message>
        <source>No valid IP was selected</source>
        <translation>Keine gültige IP ausgewählt</translation>
    </message>
</context>
<context>
    <name>norvik::regist::WatchControl</name>
    <message>
        <source>Watch</source>
        <translation>Überwachen</translation>
    </message>
    <message>
        <source>Looks for the APs in the background and marks those that stop answering</source>
        <translation>Sucht im Hintergrund nach den APs und markiert die, die nicht mehr antworten</translation>
    </message>
</context>
<context>
    <name>norvik::regist::WebProcess</name>
    <message>
        <source>Port %1 is in use by another program, so the firmware web server cannot start. Close that program and start again.</source>
        <translation>Port %1 wird von einem anderen Programm belegt, daher kann der Firmware-Webserver nicht starten. Beenden Sie dieses Programm und starten Sie erneut.</translation>
    </message>
    <message>
        <source>The firmware web server did not start on port %1.</source>
        <translation>Der Firmware-Webserver ist auf Port %1 nicht gestartet.</translation>
    </message>
    <message>
        <source>The firmware web server on port %1 cannot stay up: it is restarted after a pause, and firmware upgrades fail until it stays up.</source>
        <translation>Der Firmware-Webserver auf Port %1 bleibt nicht in Betrieb: Er wird nach einer Pause neu gestartet, und Firmware-Aktualisierungen schlagen fehl, bis er in Betrieb bleibt.</translation>
    </message>
</context>
<context>
    <name>norvik::regist::cli::CliSession</name>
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
    <message>
        <source>The operation is not recorded in the history: %1</source>
        <translation>Der Vorgang wird nicht im Verlauf aufgezeichnet: %1</translation>
    </message>
    <message>
        <source>The configurations read are not kept in the history: %1</source>
        <translation>Die gelesenen Konfigurationen werden nicht im Verlauf aufbewahrt: %1</translation>
    </message>
</context>
<context>
    <name>norvik::regist::cli::WatchCommand</name>
    <message>
        <source>The network card initialization failed, please check!</source>
        <translation>Die Netzwerkkarte ließ sich nicht einrichten, bitte prüfen!</translation>
    </message>
    <message>
        <source>Watching: a discovery round every %1 s; an AP is down after %2 rounds without an answer. Ctrl+C ends it.</source>
        <translation>Überwachung: alle %1 s eine Suchrunde; ein AP gilt nach %2 Runden ohne Antwort als ausgefallen. Strg+C beendet sie.</translation>
    </message>
    <message>
        <source>Round %1: %2 AP(s) answered, %3 new</source>
        <translation>Runde %1: %2 AP(s) haben geantwortet, %3 neu</translation>
    </message>
    <message>
        <source>No desktop notification service on the session bus: the alerts follow here.</source>
        <translation>Kein Benachrichtigungsdienst auf dem Sitzungsbus: die Meldungen folgen hier.</translation>
    </message>
</context>
<context>
    <name>rebootScheduleDialog</name>
    <message>
        <source>Reboot Schedule</source>
        <translation>Neustartplan</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>Fenster schließen</translation>
    </message>
    <message>
        <source>schedule time</source>
        <translation>Zeitplan</translation>
    </message>
    <message>
        <source>disable</source>
        <translation>aus</translation>
    </message>
    <message>
        <source>reciprocal hour</source>
        <translation>Countdown</translation>
    </message>
    <message>
        <source>week</source>
        <translation>Woche</translation>
    </message>
    <message>
        <source>time</source>
        <translation>Uhrzeit</translation>
    </message>
    <message>
        <source>:</source>
        <translation>:</translation>
    </message>
    <message>
        <source>(hour:minute)</source>
        <translation>(Stunde:Minute)</translation>
    </message>
    <message>
        <source>Hours between two reboots, 1 to 240.</source>
        <translation>Stunden zwischen zwei Neustarts, 1 bis 240.</translation>
    </message>
    <message>
        <source>(hour,range:1-240)</source>
        <translation>(Stunden, Bereich: 1-240)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>shortcuts_query_widget</name>
    <message>
        <source>Query</source>
        <translation>Suche</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>Fenster schließen</translation>
    </message>
    <message>
        <source>Find AP</source>
        <translation>AP suchen</translation>
    </message>
    <message>
        <source>Please enter the keyword for the query AP</source>
        <translation>Bitte einen Suchbegriff für den AP eingeben</translation>
    </message>
    <message>
        <source>Last</source>
        <translation>Vorheriger</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Nächster</translation>
    </message>
</context>
<context>
    <name>telnet_setting</name>
    <message>
        <source>Telnet Setting</source>
        <translation>Telnet-Einstellung</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>Fenster schließen</translation>
    </message>
    <message>
        <source>Address of the AP whose telnet service is switched</source>
        <translation>Adresse des AP, dessen Telnet-Dienst geschaltet wird</translation>
    </message>
    <message>
        <source>Asks whether telnet is on.</source>
        <translation>Fragt ab, ob Telnet an ist.</translation>
    </message>
    <message>
        <source>Query</source>
        <translation>Abfragen</translation>
    </message>
    <message>
        <source>Switches telnet on.</source>
        <translation>Schaltet Telnet ein.</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ein</translation>
    </message>
    <message>
        <source>Switches telnet off.</source>
        <translation>Schaltet Telnet aus.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Aus</translation>
    </message>
</context>
</TS>
