<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>Kelvane</name>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>API-Schlüssel</source>
        <translation>API keys</translation>
    </message>
    <message>
        <source>Admin</source>
        <translation>Admin</translation>
    </message>
    <message>
        <source>Admin öffnen</source>
        <translation>Open admin</translation>
    </message>
    <message>
        <source>Adresse für QR-Code</source>
        <translation>Address for QR code</translation>
    </message>
    <message>
        <source>Adressen</source>
        <translation>Addresses</translation>
    </message>
    <message>
        <source>Alle Handys neu laden</source>
        <translation>Reload all phones</translation>
    </message>
    <message>
        <source>Ausgang</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>Ausgang zum Audio-Interface</source>
        <translation>Output to the audio interface</translation>
    </message>
    <message>
        <source>Ausgänge</source>
        <translation>Outputs</translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation>End</translation>
    </message>
    <message>
        <source>CPU der App</source>
        <translation>App CPU</translation>
    </message>
    <message>
        <source>Ein neuer Port gilt ab dem nächsten Serverstart.</source>
        <translation>A new port applies from the next server start.</translation>
    </message>
    <message>
        <source>Eingang</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>Eingänge</source>
        <translation>Inputs</translation>
    </message>
    <message>
        <source>Einstellungen › Verbindungen ›</source>
        <translation>Settings › Connections ›</translation>
    </message>
    <message>
        <source>Erkannte Sätze und ihre Übersetzung erscheinen hier.</source>
        <translation>Recognized sentences and their translation appear here.</translation>
    </message>
    <message>
        <source>Erneut prüfen</source>
        <translation>Check again</translation>
    </message>
    <message>
        <source>Freier RAM</source>
        <translation>Free RAM</translation>
    </message>
    <message>
        <source>Gerät</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Groß &amp; drucken ›</source>
        <translation>Large &amp; print ›</translation>
    </message>
    <message>
        <source>Groß zeigen und Aushang drucken</source>
        <translation>Show large and print a poster</translation>
    </message>
    <message>
        <source>Gäste</source>
        <translation>Guests</translation>
    </message>
    <message>
        <source>HTTPS / Zertifikat</source>
        <translation>HTTPS / certificate</translation>
    </message>
    <message>
        <source>Handys hören</source>
        <translation>Phones listening</translation>
    </message>
    <message>
        <source>Handys lesen</source>
        <translation>Phones reading</translation>
    </message>
    <message>
        <source>Handys, die lesen</source>
        <translation>Phones that read</translation>
    </message>
    <message>
        <source>Keine Sitzung · Reinhören, sobald sie läuft</source>
        <translation>No session · listen in once it runs</translation>
    </message>
    <message>
        <source>Kommt in Phase 3. Heute läuft der Server ohne Verschlüsselung im lokalen Netz.</source>
        <translation>Comes in phase 3. Today the server runs without encryption in the local network.</translation>
    </message>
    <message>
        <source>Leeren</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Lädt die Seite auf allen Besucher-Handys neu, z. B. nach einem Update</source>
        <translation>Reloads the page on all visitor phones, e.g. after an update</translation>
    </message>
    <message>
        <source>Mittelwert Sprachende bis Übersetzung in der Kontrollsprache</source>
        <translation>Mean time from end of speech to translation in the control language</translation>
    </message>
    <message>
        <source>Netzwerk und Zertifikat</source>
        <translation>Network and certificate</translation>
    </message>
    <message>
        <source>Noch keine Sätze</source>
        <translation>No sentences yet</translation>
    </message>
    <message>
        <source>Online-Zugang</source>
        <translation>Online access</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Prüfen</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>QR-Code der Besucher-Adresse, groß zeigen</source>
        <translation>QR code of the visitor address, show large</translation>
    </message>
    <message>
        <source>QR-Code geht nicht</source>
        <translation>QR code not possible</translation>
    </message>
    <message>
        <source>RAM der App</source>
        <translation>App RAM</translation>
    </message>
    <message>
        <source>Sitzung</source>
        <translation>Session</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Sprache</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Sprachen live</source>
        <translation>Languages live</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stimmen gerade: </source>
        <translation>Voices now: </translation>
    </message>
    <message>
        <source>Stimmen starten, sobald ein Handy Ton einschaltet – oder mit dem Kopfhörer-Knopf (auch ohne Handy, zählt als „+1 Admin“). Aus ohne Handy-Hörer: Stimme stoppt sofort. Laufzeit und Originaltext: Admin › Einstellungen › Sprachen &amp; Laufzeit.</source>
        <translation>Voices start as soon as a phone turns on sound – or with the headphone button (also without a phone, counts as “+1 Admin”). Off without phone listeners: the voice stops at once. Run time and original text: Admin › Settings › Languages &amp; run time.</translation>
    </message>
    <message>
        <source>Stimmklon</source>
        <translation>Voice clone</translation>
    </message>
    <message>
        <source>Stufe</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>Systemstimmen: espeak-ng-Sprachpakete installieren (Paket espeak-ng-data)</source>
        <translation>System voices: install espeak-ng language data (package espeak-ng-data)</translation>
    </message>
    <message>
        <source>Szene</source>
        <translation>Scene</translation>
    </message>
    <message>
        <source>Weiter</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>an</source>
        <translation>on</translation>
    </message>
    <message>
        <source>aus</source>
        <translation>off</translation>
    </message>
    <message>
        <source>ausgeklappt</source>
        <translation>expanded</translation>
    </message>
    <message>
        <source>eingeklappt</source>
        <translation>collapsed</translation>
    </message>
    <message>
        <source>leer = automatisch, z. B. </source>
        <translation>empty = automatic, e.g. </translation>
    </message>
    <message>
        <source>Öffnet die Admin-Seite im Browser</source>
        <translation>Opens the admin page in the browser</translation>
    </message>
    <message>
        <source>Keine Sitzung</source>
        <translation>No session</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>Live</translation>
    </message>
    <message>
        <source>Zwischenstand erscheint hier, sobald die Sitzung läuft.</source>
        <translation>The interim text appears here once the session runs.</translation>
    </message>
    <message>
        <source>Übersetzung fehlgeschlagen</source>
        <translation>Translation failed</translation>
    </message>
    <message>
        <source>Sprachende bis Übersetzung</source>
        <translation>End of speech to translation</translation>
    </message>
    <message>
        <source>Bibelzitat, Übersetzung aus dem Bibeltext</source>
        <translation>Bible quotation, translation from the Bible text</translation>
    </message>
    <message>
        <source>Englisch</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Server ist aus</source>
        <translation>Server is off</translation>
    </message>
    <message>
        <source>Adresse kopieren</source>
        <translation>Copy address</translation>
    </message>
    <message>
        <source>Kopiert</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>Server starten</source>
        <translation>Start server</translation>
    </message>
    <message>
        <source>Server stoppen</source>
        <translation>Stop server</translation>
    </message>
    <message>
        <source>erreichbar</source>
        <translation>reachable</translation>
    </message>
    <message>
        <source>hier nicht auflösbar</source>
        <translation>does not resolve here</translation>
    </message>
    <message>
        <source>keine Antwort</source>
        <translation>no answer</translation>
    </message>
    <message>
        <source>kein Netzwerk</source>
        <translation>no network</translation>
    </message>
    <message>
        <source>verbindet …</source>
        <translation>connecting …</translation>
    </message>
    <message>
        <source>Störung</source>
        <translation>Fault</translation>
    </message>
    <message>
        <source>Signal liegt an</source>
        <translation>Signal present</translation>
    </message>
    <message>
        <source>keine Stimme aktiv</source>
        <translation>no voice active</translation>
    </message>
    <message>
        <source>Text läuft</source>
        <translation>Text running</translation>
    </message>
    <message>
        <source>keine</source>
        <translation>none</translation>
    </message>
    <message>
        <source>grün</source>
        <translation>green</translation>
    </message>
    <message>
        <source>gelb</source>
        <translation>yellow</translation>
    </message>
    <message>
        <source>rot</source>
        <translation>red</translation>
    </message>
    <message>
        <source>Predigt</source>
        <translation>Sermon</translation>
    </message>
    <message>
        <source>Gebet</source>
        <translation>Prayer</translation>
    </message>
    <message>
        <source>Ansage</source>
        <translation>Announcement</translation>
    </message>
    <message>
        <source>Lesung</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>Lied</source>
        <translation>Song</translation>
    </message>
    <message>
        <source>Fürbitten</source>
        <translation>Intercessions</translation>
    </message>
    <message>
        <source>Credits –</source>
        <translation>Credits –</translation>
    </message>
    <message>
        <source>beide hinterlegt</source>
        <translation>both stored</translation>
    </message>
    <message>
        <source>Handys, die hören</source>
        <translation>Phones that listen</translation>
    </message>
    <message>
        <source>Erst die Sitzung starten, dann reinhören</source>
        <translation>Start the session first, then listen in</translation>
    </message>
    <message>
        <source>Am Mac hören aus</source>
        <translation>Listening on this computer off</translation>
    </message>
    <message>
        <source>Reinhören am Mac aus</source>
        <translation>Listening on this computer off</translation>
    </message>
    <message>
        <source>vollständig</source>
        <translation>complete</translation>
    </message>
    <message>
        <source>Stimme fehlt</source>
        <translation>Voice missing</translation>
    </message>
    <message>
        <source>nur Text</source>
        <translation>text only</translation>
    </message>
    <message>
        <source>keine Stimme gewählt</source>
        <translation>no voice chosen</translation>
    </message>
    <message>
        <source>Ältere Spracherkennung (PocketSphinx)</source>
        <translation>Older speech recognition (PocketSphinx)</translation>
    </message>
</context>
</TS>
