<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>Kelvane</name>
    <message>
        <source>Log</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>Programm</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>Einstellungen …</source>
        <translation>Settings …</translation>
    </message>
    <message>
        <source>Nach Updates suchen …</source>
        <translation>Check for Updates …</translation>
    </message>
    <message>
        <source>Update-Kanal ohne Schlüssel</source>
        <translation>Update channel without key</translation>
    </message>
    <message>
        <source>Kein Update-Kanal eingerichtet</source>
        <translation>No update channel set up</translation>
    </message>
    <message>
        <source>Kundenbereich öffnen …</source>
        <translation>Open Customer Area …</translation>
    </message>
    <message>
        <source>Öffnet den Kundenbereich im Browser – ohne Passwort, über diesen Computer angemeldet.</source>
        <translation>Opens the customer area in the browser – no password, signed in through this computer.</translation>
    </message>
    <message>
        <source>Die Stimme je Sprache gilt für „Online über das Konto“ ab dem nächsten Start; mitten in der Sendung wechselt ihr über die Sprecherkarten. Prediger-Stimmen (Stimmklon) werden nur im Konto angelegt – mit Einladung und Einwilligung.</source>
        <translation>The voice per language applies to “Online through the account” from the next start; during a broadcast you switch through the speaker cards. Preacher voices (voice clones) are created only in the account – with invitation and consent.</translation>
    </message>
    <message>
        <source>Noch keine Stimmen-Auswahl geladen.</source>
        <translation>No voice choice loaded yet.</translation>
    </message>
    <message>
        <source>nur online</source>
        <translation>online only</translation>
    </message>
    <message>
        <source>Diese Stimme erzeugt nur der Server (Übersetzung im Browser). Die App auf diesem Computer spricht diese Sprache mit der Stimme aus der Stimmen-Regie.</source>
        <translation>Only the server makes this voice (translation in the browser). This app speaks the language with the voice of the voice director.</translation>
    </message>
    <message>
        <source>Stimmen im Konto verwalten …</source>
        <translation>Manage Voices in the Account …</translation>
    </message>
    <message>
        <source>Standard-Glossar und Begriffe der Gemeinde, je Zielsprache. Sie stehen im lokalen Glossar in der Gruppe „Konto“ und werden alle 15 Minuten abgeglichen. Die Übersetzung über das Konto nutzt sie auf dem Server.</source>
        <translation>Standard glossary and the congregation’s terms, per target language. They are in the local glossary in the group “Konto” and are synchronised every 15 minutes. The translation through the account uses them on the server.</translation>
    </message>
    <message>
        <source>Begriffe aus dem Konto</source>
        <translation>Terms from the account</translation>
    </message>
    <message>
        <source>davon Standard-Glossar</source>
        <translation>of which standard glossary</translation>
    </message>
    <message>
        <source>Glossar im Konto bearbeiten …</source>
        <translation>Edit Glossary in the Account …</translation>
    </message>
    <message>
        <source>Bitte melde dich mit dem Konto deiner Gemeinde an.</source>
        <translation>Please sign in with your congregation’s account.</translation>
    </message>
    <message>
        <source>Im Browser anmelden</source>
        <translation>Sign In in the Browser</translation>
    </message>
    <message>
        <source>Der Browser öffnet dein Konto. Bist du dort angemeldet, ist dieser Computer sofort verbunden. Verbinden kann, wer in der Gemeinde Admin ist.</source>
        <translation>The browser opens your account. If you are signed in there, this computer is connected at once. Only an admin of the congregation can connect it.</translation>
    </message>
    <message>
        <source>Noch kein Konto? Registrieren</source>
        <translation>No account yet? Register</translation>
    </message>
    <message>
        <source>Weiter im Browser</source>
        <translation>Continue in the browser</translation>
    </message>
    <message>
        <source>Melde dich im Browser an, falls nötig. Danach kommst du von selbst hierher zurück.</source>
        <translation>Sign in in the browser if needed. Afterwards you come back here by yourself.</translation>
    </message>
    <message>
        <source>Warte auf den Browser …</source>
        <translation>Waiting for the browser …</translation>
    </message>
    <message>
        <source>Browser erneut öffnen</source>
        <translation>Open Browser Again</translation>
    </message>
    <message>
        <source>Der Zugang bleibt nur im Schlüsselbund (Secret Service) dieses Computers. Fällt das Internet kurz aus, läuft ein Gottesdienst weiter.</source>
        <translation>The access stays only in this computer’s keyring (Secret Service). If the internet drops briefly, a service goes on.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Hinweis schließen. Danach kann dieser Computer wieder senden, sobald das andere Gerät gestoppt hat.</source>
        <translation>Close the notice. Then this computer can send again as soon as the other device has stopped.</translation>
    </message>
    <message>
        <source>Lokal – dieser Computer</source>
        <translation>Local – this computer</translation>
    </message>
    <message>
        <source>Online über das Konto</source>
        <translation>Online through the account</translation>
    </message>
    <message>
        <source>Handys im WLAN hören direkt an diesem Computer. Übersetzung und Stimme laufen hier.</source>
        <translation>Phones on the Wi-Fi listen directly at this computer. Translation and voice run here.</translation>
    </message>
    <message>
        <source>Der Computer schickt nur den Ton, alles Weitere läuft über das Konto.</source>
        <translation>This computer sends only the sound; everything else runs through the account.</translation>
    </message>
    <message>
        <source>Mitschrift, Übersetzung, Stimmen und Zuhörer (auch von zu Hause) laufen über das Konto – abgerechnet wie im Browser. Fällt das Netz länger aus, läuft es lokal weiter.</source>
        <translation>Transcript, translation, voices and listeners (also from home) run through the account – billed as in the browser. If the network is down for longer, it goes on locally.</translation>
    </message>
    <message>
        <source>Sendung beenden</source>
        <translation>End Broadcast</translation>
    </message>
    <message>
        <source>Läuft weiter</source>
        <translation>Keep Running</translation>
    </message>
    <message>
        <source>Geplante Sendung selbst starten</source>
        <translation>Start the scheduled broadcast by itself</translation>
    </message>
    <message>
        <source>Die App startet die Online-Sendung zum geplanten Beginn, solange sie läuft und angemeldet ist.</source>
        <translation>The app starts the online broadcast at the scheduled time, as long as it runs and is signed in.</translation>
    </message>
    <message>
        <source>Stimme je Sprache: Seite Konto (gilt ab dem Start).</source>
        <translation>Voice per language: Account page (applies from the start).</translation>
    </message>
    <message>
        <source>Während der Sendung wechselt ihr über „Wer spricht?“.</source>
        <translation>During the broadcast you switch through “Who is speaking?”.</translation>
    </message>
    <message>
        <source>Ton an die Übersetzung</source>
        <translation>Sound to the translation</translation>
    </message>
    <message>
        <source>Automatisch</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>Immer</source>
        <translation>Always</translation>
    </message>
    <message>
        <source>Pause (Lobpreis)</source>
        <translation>Pause (worship)</translation>
    </message>
    <message>
        <source>Automatisch: nur Sprache wird übersetzt. Immer: auch Stille und Musik (kostet bei Stimmen). Pause: nichts, die Handys zeigen „Lobpreis“.</source>
        <translation>Automatic: only speech is translated. Always: silence and music too (costs with voices). Pause: nothing, the phones show “Worship”.</translation>
    </message>
    <message>
        <source>Auto: Tempo der Sprecherkarte, bei Rückstand schneller. Manuell: festes Grundtempo für alle Stimmen.</source>
        <translation>Auto: the speaker card’s tempo, faster when behind. Manual: one fixed base tempo for all voices.</translation>
    </message>
    <message>
        <source>Sprechtempo</source>
        <translation>Speech tempo</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Manuell</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>Ruhig</source>
        <translation>Calm</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Zügig</source>
        <translation>Brisk</translation>
    </message>
    <message>
        <source>Bei Rückstand schneller</source>
        <translation>Faster when behind</translation>
    </message>
    <message>
        <source>Kopieren</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Online-Sendung beenden</source>
        <translation>End Online Broadcast</translation>
    </message>
    <message>
        <source>Online senden</source>
        <translation>Send Online</translation>
    </message>
    <message>
        <source>Sprecherkarten neu laden</source>
        <translation>Reload speaker cards</translation>
    </message>
    <message>
        <source>Im Konto bearbeiten</source>
        <translation>Edit in the account</translation>
    </message>
    <message>
        <source>Tempo, Akzent und Begriffe der Karten ändert ihr im Konto im Browser.</source>
        <translation>You change the cards’ tempo, accent and terms in the account in the browser.</translation>
    </message>
    <message>
        <source>wird geprüft …</source>
        <translation>checking …</translation>
    </message>
    <message>
        <source>abgemeldet</source>
        <translation>signed out</translation>
    </message>
    <message>
        <source>in der Demo ohne Konto</source>
        <translation>no account in the demo</translation>
    </message>
    <message>
        <source>angemeldet</source>
        <translation>signed in</translation>
    </message>
    <message>
        <source>Übernommen von der Website</source>
        <translation>Taken over on the website</translation>
    </message>
    <message>
        <source>Ein anderes Gerät sendet gerade</source>
        <translation>Another device is sending</translation>
    </message>
    <message>
        <source>Verbindet mit dem Konto …</source>
        <translation>Connecting to the account …</translation>
    </message>
    <message>
        <source>Erst die lokale Sitzung beenden.</source>
        <translation>End the local session first.</translation>
    </message>
    <message>
        <source>Zuerst im Konto anmelden.</source>
        <translation>Sign in to the account first.</translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Beenden</source>
        <comment>Sitzung</comment>
        <translation>End</translation>
    </message>
    <message>
        <source>Bearbeiten</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Fenster</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>Zugang</source>
        <translation>Access</translation>
    </message>
    <message>
        <source>Admin-Passwort zurücksetzen</source>
        <translation>Reset Admin Password</translation>
    </message>
    <message>
        <source>Admin-Passwort zurücksetzen?</source>
        <translation>Reset the admin password?</translation>
    </message>
    <message>
        <source>Das Admin-Passwort gilt dann wieder in der Voreinstellung: wer sie kennt, kann auf der Admin-Seite alles ändern. Danach dort gleich ein eigenes setzen.</source>
        <translation>The admin password is then the default again: anyone who knows it can change everything on the admin page. Set your own there right afterwards.</translation>
    </message>
    <message>
        <source>Hilfe</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Einrichtungsassistent …</source>
        <translation>Setup Assistant …</translation>
    </message>
    <message>
        <source>Einrichtungsassistent</source>
        <translation>Setup Assistant</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Allgemein</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Sprache</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Wirkt nach einem Neustart der App.</source>
        <translation>Takes effect after restarting the app.</translation>
    </message>
    <message>
        <source>Jetzt neu starten</source>
        <translation>Restart Now</translation>
    </message>
    <message>
        <source>Gilt nur für diese App. Die Seite für die Handys der Besucher richtet sich weiter nach deren Sprache.</source>
        <translation>Applies to this app only. The page on the visitors' phones keeps following their own language.</translation>
    </message>
    <message>
        <source>App jetzt neu starten?</source>
        <translation>Restart the app now?</translation>
    </message>
    <message>
        <source>Später</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>Erklärung</source>
        <translation>Explanation</translation>
    </message>
    <message>
        <source>Suchen</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Suche leeren</source>
        <translation>Clear Search</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>Live</translation>
    </message>
    <message>
        <source>QR-Code</source>
        <translation>QR Code</translation>
    </message>
    <message>
        <source>Eingang</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>Sprecher über das Bild</source>
        <translation>Speaker by Picture</translation>
    </message>
    <message>
        <source>Zugewiesen</source>
        <translation>Assigned</translation>
    </message>
    <message>
        <source>Deutsch</source>
        <translation>German</translation>
    </message>
    <message>
        <source>Klon löschen</source>
        <translation>Delete clone</translation>
    </message>
    <message>
        <source>Löschen geht nur für Stimmen, die die App selbst angelegt hat. Eine Hörprobe kostet einmal wenige Credits, danach kommt sie aus dem Speicher.</source>
        <translation>Only voices the app created itself can be deleted. A listening sample costs a few credits once, then it comes from the cache.</translation>
    </message>
    <message>
        <source>Sample wählen …</source>
        <translation>Choose sample …</translation>
    </message>
    <message>
        <source>Aufnehmen</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>Aufnahme beenden</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>Aufnahme läuft · %1</source>
        <translation>Recording · %1</translation>
    </message>
    <message>
        <source>Aufnahme wird gespeichert …</source>
        <translation>Saving the recording …</translation>
    </message>
    <message>
        <source>Nimmt auf von: %1</source>
        <translation>Records from: %1</translation>
    </message>
    <message>
        <source>keine Datei · 1–3 min, nur diese Person</source>
        <translation>no file · 1–3 min, this person only</translation>
    </message>
    <message>
        <source>Sample wird geprüft …</source>
        <translation>Checking the sample …</translation>
    </message>
    <message>
        <source>Auch Stimme klonen</source>
        <translation>Also clone the voice</translation>
    </message>
    <message>
        <source>Mit demselben Sample (Sofort-Klon). Der Klon kostet je gesprochenem Satz.</source>
        <translation>With the same sample (instant clone). The clone costs per spoken sentence.</translation>
    </message>
    <message>
        <source>Prediger-Stimmen (Stimmklon) werden nur im Konto auf %1 angelegt und dort gewählt.</source>
        <translation>Preacher voices (voice clones) are created and chosen only in the account on %1.</translation>
    </message>
    <message>
        <source>Die Person hat dem Klonen ihrer Stimme zugestimmt</source>
        <translation>The person has agreed to the cloning of their voice</translation>
    </message>
    <message>
        <source>Pflicht – ohne Zustimmung kein Klon. Das Datum wird an der Karte gespeichert.</source>
        <translation>Required – no clone without consent. The date is stored with the card.</translation>
    </message>
    <message>
        <source>Einlernen + klonen</source>
        <translation>Enrol + clone</translation>
    </message>
    <message>
        <source>lernt ein und klont …</source>
        <translation>enrolling and cloning …</translation>
    </message>
    <message>
        <source>lernt ein …</source>
        <translation>enrolling …</translation>
    </message>
    <message>
        <source>Strg+Z nimmt nur die Zuweisung zurück – die geklonte Stimme bleibt, bis du sie unten löschst.</source>
        <translation>Ctrl+Z undoes only the assignment – the cloned voice stays until you delete it below.</translation>
    </message>
    <message>
        <source>Das Sample wird erst geprüft: Länge (mindestens 30 s Sprache, ideal 1–3 min), nur Sprache (Gesang und Musik schneidet die App heraus) und Lautheit. Daraus entsteht wie bisher das Erkennungsprofil.

Mit „Auch Stimme klonen“ geht dasselbe Sample (höchstens 2:40 min Sprache) an ElevenLabs. Die neue Stimme heißt „Name (Kelvane)“ und wird der Karte zugewiesen.

Fehlermeldungen: „Tarif erlaubt kein Klonen“ (ab ElevenLabs Starter), „Kontingent voll“ (Höchstzahl eigener Stimmen), „Recht Voices: Write fehlt“ (Schlüssel auf elevenlabs.io bearbeiten).</source>
        <translation>The sample is checked first: length (at least 30 s of speech, ideally 1–3 min), speech only (the app cuts out singing and music) and loudness. The recognition profile is made from it as before.

With “Also clone the voice” the same sample (at most 2:40 min of speech) goes to ElevenLabs. The new voice is called “Name (Kelvane)” and is assigned to the card.

Error messages: “Tarif erlaubt kein Klonen” (from ElevenLabs Starter on), “Kontingent voll” (maximum number of own voices), “Recht Voices: Write fehlt” (edit the key on elevenlabs.io).</translation>
    </message>
    <message>
        <source> Sprache</source>
        <translation> speech</translation>
    </message>
    <message>
        <source> % Rede</source>
        <translation> % speech</translation>
    </message>
    <message>
        <source>Sample passt · </source>
        <translation>Sample fits · </translation>
    </message>
    <message>
        <source>Sample passt nicht · </source>
        <translation>Sample does not fit · </translation>
    </message>
    <message>
        <source>Eingelernt.</source>
        <translation>Enrolled.</translation>
    </message>
    <message>
        <source>Eingelernt und Stimme geklont – Hörprobe unten anhören.</source>
        <translation>Enrolled and voice cloned – listen to the sample below.</translation>
    </message>
    <message>
        <source>unbekannter Fehler</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <source>Eingelernt, aber nicht geklont: </source>
        <translation>Enrolled, but not cloned: </translation>
    </message>
    <message>
        <source>Einlernen – %1</source>
        <translation>Enrol – %1</translation>
    </message>
    <message>
        <source>Geklonte Stimme</source>
        <translation>Cloned voice</translation>
    </message>
    <message>
        <source>zugewiesen</source>
        <translation>assigned</translation>
    </message>
    <message>
        <source>nicht zugewiesen</source>
        <translation>not assigned</translation>
    </message>
    <message>
        <source> · angelegt %1 · %2 s Sample</source>
        <translation> · created %1 · %2 s sample</translation>
    </message>
    <message>
        <source>bestätigt am %1</source>
        <translation>confirmed on %1</translation>
    </message>
    <message>
        <source>Bild</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>Stimme nach dem Bild wählen</source>
        <translation>Choose the voice by the picture</translation>
    </message>
    <message>
        <source>Erwartet der Text einen Wechsel, prüft die KI, wer das Mikro hält. Bilder werden nicht gespeichert.</source>
        <translation>When the text expects a change, the AI checks who holds the microphone. Pictures are not stored.</translation>
    </message>
    <message>
        <source>Bild (NDI-Quelle)</source>
        <translation>Picture (NDI source)</translation>
    </message>
    <message>
        <source>Nahaufnahme oder Multiview, z. B. vom Multiview Sender.</source>
        <translation>A close-up or a multiview, e.g. from the multiview sender.</translation>
    </message>
    <message>
        <source>Die App empfängt das Bild per NDI, unabhängig vom Ton-Eingang. Erwartet der Text einen Wechsel (Ankündigung, Bauchbinde, Gast spricht) oder sieht die App ein neues Gesicht, ist sie „scharf“: alle 0,2 s geht ein kleines Bild an die KI-Bildanalyse. Drei von vier Bildern „andere Person, Mikro am Mund“ schalten die Stimme ab dem nächsten Satz um. Sonst ist sie „ruhig“ und beobachtet nur am Computer, das kostet nichts. Bilder werden nie gespeichert. Strg+Z nimmt eine Änderung hier zurück.</source>
        <translation>The app receives the picture over NDI, independently of the audio input. When the text expects a change (an announcement, a lower third, a guest speaking) or the app sees a new face, it is “armed”: every 0.2 s a small picture goes to the AI picture analysis. Three of four pictures “another person, microphone at the mouth” switch the voice from the next sentence on. Otherwise it is “calm” and only watches on this computer, which costs nothing. Pictures are never stored. Ctrl+Z undoes a change here.</translation>
    </message>
    <message>
        <source>Ausschnitt</source>
        <translation>Crop</translation>
    </message>
    <message>
        <source>Zustand</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Raster</source>
        <translation>Grid</translation>
    </message>
    <message>
        <source>Spalten × Zeilen des Multiviews, oder „ATEM 2+8“ (oben Preview und Program groß, darunter 8 Kameras). Danach die Kachel mit der Nahaufnahme anklicken.</source>
        <translation>Columns × rows of the multiview, or “ATEM 2+8” (Preview and Program large at the top, 8 cameras below). Then click the tile with the close-up.</translation>
    </message>
    <message>
        <source>Ausschnitt in %</source>
        <translation>Crop in %</translation>
    </message>
    <message>
        <source>Breite</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>Höhe</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>Zurücksetzen</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Ganzes Bild analysieren</source>
        <translation>Analyse the whole picture</translation>
    </message>
    <message>
        <source>Nur dieser Ausschnitt geht in die Gesichtserkennung und an die KI.</source>
        <translation>Only this crop goes to face detection and to the AI.</translation>
    </message>
    <message>
        <source>Ist die Bildquelle ein Multiview (mehrere Kameras in einem Bild), hier die Kachel mit der Nahaufnahme am Mikrofon wählen: Raster wählen und die Kachel anklicken, oder ein Rechteck frei aufziehen und an den Griffen ändern (Seitenverhältnis frei). Die Werte sind Prozent der Quelle – ändert sich deren Auflösung, bleibt der Ausschnitt an seiner Stelle. Die KI bekommt 512 px breite Bilder aus dem Ausschnitt; unter 256 px Breite in der Quelle wird es zu ungenau. Die Vorschau holt nur ein Bild je halbe Sekunde, solange diese Seite offen ist, und speichert nichts. Strg+Z nimmt eine Änderung zurück.</source>
        <translation>If the picture source is a multiview (several cameras in one picture), choose the tile with the close-up at the microphone here: choose the grid and click the tile, or draw a rectangle freely and change it at its handles (any aspect ratio). The values are percent of the source – if its resolution changes, the crop stays in its place. The AI gets pictures 512 px wide from the crop; below 256 px of width in the source it becomes too imprecise. The preview fetches only one picture every half second while this page is open, and stores nothing. Ctrl+Z undoes a change.</translation>
    </message>
    <message>
        <source>Sprecher</source>
        <translation>Speaker</translation>
    </message>
    <message>
        <source>Letzter Wechsel</source>
        <translation>Last change</translation>
    </message>
    <message>
        <source>Kosten</source>
        <translation>Costs</translation>
    </message>
    <message>
        <source>Grenze erreicht</source>
        <translation>Limit reached</translation>
    </message>
    <message>
        <source>Kein Schlüssel für die Übersetzung: die Bildanalyse kann nicht fragen.</source>
        <translation>No key for the translation: the picture analysis cannot ask.</translation>
    </message>
    <message>
        <source>Modus, Bildabstand, Kostengrenze und Auslöser: über die Web-API (/api/v1/video-sprecher). Zustand und Wechsel zeigt der Admin im Reiter „Bild“.</source>
        <translation>Mode, picture interval, cost limit and triggers: through the web API (/api/v1/video-sprecher). The admin shows the state and the changes in its “Bild” tab.</translation>
    </message>
    <message>
        <source>Erweitert im Admin …</source>
        <translation>Advanced in the admin …</translation>
    </message>
    <message>
        <source>Öffnet den Admin im Browser – Zustand und Vorschau im Reiter „Bild“</source>
        <translation>Opens the admin in the browser – state and preview in its “Bild” tab</translation>
    </message>
    <message>
        <source>%1 in Prozent</source>
        <translation>%1 in percent</translation>
    </message>
    <message>
        <source>Frau</source>
        <translation>Woman</translation>
    </message>
    <message>
        <source>Mann</source>
        <translation>Man</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Bauchbinde</source>
        <translation>Lower third</translation>
    </message>
    <message>
        <source>neues Gesicht</source>
        <translation>new face</translation>
    </message>
    <message>
        <source>Gast spricht</source>
        <translation>guest speaks</translation>
    </message>
    <message>
        <source>nach Wechsel</source>
        <translation>after a change</translation>
    </message>
    <message>
        <source>immer</source>
        <translation>always</translation>
    </message>
    <message>
        <source>NDI fehlt auf diesem Computer</source>
        <translation>NDI is missing on this computer</translation>
    </message>
    <message>
        <source>keine Bildquelle gewählt</source>
        <translation>no picture source chosen</translation>
    </message>
    <message>
        <source>bereit · startet mit der Sitzung</source>
        <translation>ready · starts with the session</translation>
    </message>
    <message>
        <source>Kostengrenze erreicht · beobachtet nur</source>
        <translation>cost limit reached · only watching</translation>
    </message>
    <message>
        <source>scharf · prüft</source>
        <translation>armed · checking</translation>
    </message>
    <message>
        <source>ruhig · beobachtet</source>
        <translation>calm · watching</translation>
    </message>
    <message>
        <source>sucht Bild …</source>
        <translation>looking for the picture …</translation>
    </message>
    <message>
        <source>Frauenstimme</source>
        <translation>Female voice</translation>
    </message>
    <message>
        <source>Männerstimme</source>
        <translation>Male voice</translation>
    </message>
    <message>
        <source>noch niemand</source>
        <translation>nobody yet</translation>
    </message>
    <message>
        <source>noch keiner</source>
        <translation>none yet</translation>
    </message>
    <message>
        <source>Veto (Ton)</source>
        <translation>veto (audio)</translation>
    </message>
    <message>
        <source>erster Satz zu spät</source>
        <translation>first sentence too late</translation>
    </message>
    <message>
        <source>rechtzeitig</source>
        <translation>in time</translation>
    </message>
    <message>
        <source>Person erkannt</source>
        <translation>person detected</translation>
    </message>
    <message>
        <source>prüft</source>
        <translation>checking</translation>
    </message>
    <message>
        <source>keine Person</source>
        <translation>no person</translation>
    </message>
    <message>
        <source>wartet</source>
        <translation>waiting</translation>
    </message>
    <message>
        <source>erkannt: Frau</source>
        <translation>detected: woman</translation>
    </message>
    <message>
        <source>erkannt: Mann</source>
        <translation>detected: man</translation>
    </message>
    <message>
        <source>Karte: %1</source>
        <translation>Card: %1</translation>
    </message>
    <message>
        <source>noch keine Entscheidung</source>
        <translation>no decision yet</translation>
    </message>
    <message>
        <source>Bitte wählen</source>
        <translation>Please choose</translation>
    </message>
    <message>
        <source>%1 (nicht im Netz)</source>
        <translation>%1 (not on the network)</translation>
    </message>
    <message>
        <source> · %1 Bilder diese Sitzung</source>
        <translation> · %1 pictures this session</translation>
    </message>
    <message>
        <source>x %1, y %2, Breite %3, Höhe %4 Prozent</source>
        <translation>x %1, y %2, width %3, height %4 percent</translation>
    </message>
    <message>
        <source>Keine Quelle – Platzhalter</source>
        <translation>No source – placeholder</translation>
    </message>
    <message>
        <source>Warte auf Bild von „%1“ …</source>
        <translation>Waiting for the picture from “%1” …</translation>
    </message>
    <message>
        <source> · Kachel anklicken</source>
        <translation> · click a tile</translation>
    </message>
    <message>
        <source>Ganzes Bild</source>
        <translation>Whole picture</translation>
    </message>
    <message>
        <source>Kachel %1 von %2</source>
        <translation>Tile %1 of %2</translation>
    </message>
    <message>
        <source>Freier Ausschnitt</source>
        <translation>Free crop</translation>
    </message>
    <message>
        <source>Nur %1 px breit – zu klein für die Analyse (mindestens %2 px). Größer ziehen oder die Nahaufnahme als eigene NDI-Quelle senden.</source>
        <translation>Only %1 px wide – too small for the analysis (at least %2 px). Drag it larger or send the close-up as an NDI source of its own.</translation>
    </message>
    <message>
        <source>Sprecherkarten</source>
        <translation>Speaker Cards</translation>
    </message>
    <message>
        <source>Ausgang</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>Verbindungen</source>
        <translation>Connections</translation>
    </message>
    <message>
        <source>A4-Aushang drucken oder im Druckdialog als PDF sichern</source>
        <translation>Print the A4 notice or save it as PDF in the print dialog</translation>
    </message>
    <message>
        <source>Adresse im QR-Code</source>
        <translation>Address in the QR code</translation>
    </message>
    <message>
        <source>Aushang (A4)</source>
        <translation>Notice (A4)</translation>
    </message>
    <message>
        <source>Bonjour (finden und gefunden werden)</source>
        <translation>Bonjour (find and be found)</translation>
    </message>
    <message>
        <source>Die Prüfung läuft, sobald der Server läuft.</source>
        <translation>The check runs as soon as the server runs.</translation>
    </message>
    <message>
        <source>Drucken …</source>
        <translation>Print …</translation>
    </message>
    <message>
        <source>Einschalten</source>
        <translation>Switch on</translation>
    </message>
    <message>
        <source>Erreichen Handys und Apps diesen Computer?</source>
        <translation>Do phones and apps reach this computer?</translation>
    </message>
    <message>
        <source>Erweitert</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>Im WLAN · IP-Adresse</source>
        <translation>On Wi-Fi · IP address</translation>
    </message>
    <message>
        <source>Im WLAN · Name</source>
        <translation>On Wi-Fi · name</translation>
    </message>
    <message>
        <source>Kundenbereich öffnen …</source>
        <translation>Open customer area …</translation>
    </message>
    <message>
        <source>Ohne Bonjour finden sich die Apps nur über die Adresse von Hand (… neben der App). Kein Netzwerk-Scan, nicht im Gäste-Netz. Port 8765 ist tabu.</source>
        <translation>Without Bonjour the apps find each other only by an address entered by hand (… beside the app). No network scan, not in the guest network. Port 8765 is off limits.</translation>
    </message>
    <message>
        <source>Online (auch 5G)</source>
        <translation>Online (also 5G)</translation>
    </message>
    <message>
        <source>Online-Zugang ist aus.</source>
        <translation>Online access is off.</translation>
    </message>
    <message>
        <source>Online: ohne „Join WiFi“, geht mit mobilen Daten.</source>
        <translation>Online: without “Join WiFi”, works with mobile data.</translation>
    </message>
    <message>
        <source>QR-Code: </source>
        <translation>QR code: </translation>
    </message>
    <message>
        <source>WLAN-Name (optional)</source>
        <translation>Wi-Fi name (optional)</translation>
    </message>
    <message>
        <source>Zuhörer-Link vom Konto (Online über das Konto) – wechselt bei Bedarf von selbst.</source>
        <translation>Listener link from the account (online through the account) – changes by itself when needed.</translation>
    </message>
    <message>
        <source>Übersetzung und Stimmen laufen über das Konto deiner Gemeinde. Eigene API-Schlüssel brauchst du nicht.</source>
        <translation>Translation and voices run through your congregation’s account. You need no API keys of your own.</translation>
    </message>
    <message>
        <source>Nur eine http- oder https-Adresse kommt in den Code.</source>
        <translation>Only an http or https address goes into the code.</translation>
    </message>
    <message>
        <source>Die Adresse zeigt auf diesen Rechner selbst – Handys kämen damit nirgends hin. Öffentliche Adresse oder Netzwerk prüfen.</source>
        <translation>The address points to this computer itself – phones would get nowhere with it. Check the public address or the network.</translation>
    </message>
    <message>
        <source>Die IP-Adresse kann sich ändern, wenn der Router sie neu vergibt. Am besten im Router fest zuweisen.</source>
        <translation>The IP address may change when the router assigns it anew. Best reserve it in the router.</translation>
    </message>
    <message>
        <source>Keine IP-Adresse gefunden – ist der Computer im Netz?</source>
        <translation>No IP address found – is the computer on the network?</translation>
    </message>
    <message>
        <source>Adresse im Gäste-Netz (</source>
        <translation>Address in the guest network (</translation>
    </message>
    <message>
        <source>Gäste-Netz nicht aktiv – Adresse im Produktions-Netz</source>
        <translation>Guest network not active – address in the production network</translation>
    </message>
    <message>
        <source>z. B. Gemeinde-Gast</source>
        <translation>e.g. Church-Guest</translation>
    </message>
    <message>
        <source>Stimmen und Glossar kommen aus dem Konto deiner Gemeinde.</source>
        <translation>Voices and glossary come from your congregation’s account.</translation>
    </message>
    <message>
        <source>Angemeldet:</source>
        <translation>Signed in:</translation>
    </message>
    <message>
        <source>Noch nicht angemeldet</source>
        <translation>Not signed in yet</translation>
    </message>
    <message>
        <source>im Schlüsselbund</source>
        <translation>in the keyring</translation>
    </message>
    <message>
        <source>eingebaut (wird beim Start in den Schlüsselbund übernommen)</source>
        <translation>built in (moved to the keyring at start)</translation>
    </message>
    <message>
        <source>aus der Umgebung (Test)</source>
        <translation>from the environment (test)</translation>
    </message>
    <message>
        <source>Konto</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>Server, Adresse, Handys und Stimmen auf einen Blick.</source>
        <translation>Server, address, phones and voices at a glance.</translation>
    </message>
    <message>
        <source>Mitschrift und Übersetzung in Echtzeit.</source>
        <translation>Transcript and translation in real time.</translation>
    </message>
    <message>
        <source>QR-Code für die Besucher, groß und zum Drucken.</source>
        <translation>QR code for the visitors, large and ready to print.</translation>
    </message>
    <message>
        <source>Woher die Predigt kommt: Mikrofon, Audio-Interface oder NDI – mit Pegel und Reinhören.</source>
        <translation>Where the sermon comes from: microphone, audio interface or NDI – with level and listening.</translation>
    </message>
    <message>
        <source>Stimme nach dem Bild der Nahaufnahme wählen – mit Ausschnitt für ein Multiview.</source>
        <translation>Choose the voice from the close-up picture – with a crop for a multiview.</translation>
    </message>
    <message>
        <source>Redner einlernen, damit die App weiß, wer spricht. Prediger-Stimmen kommen aus dem Konto.</source>
        <translation>Teach the app the speakers so it knows who is speaking. Preachers' voices come from the account.</translation>
    </message>
    <message>
        <source>Redner einlernen und ihre Stimme klonen – mit Einverständnis und Hörprobe.</source>
        <translation>Teach the app the speakers and clone their voices – with consent and a sample.</translation>
    </message>
    <message>
        <source>Sprachen direkt auf ein Audio-Interface oder eine Übersetzeranlage ausgeben.</source>
        <translation>Send languages straight to an audio interface or an interpreting system.</translation>
    </message>
    <message>
        <source>Sprache der App, Claude und verbundene Apps.</source>
        <translation>The app's language, Claude and connected apps.</translation>
    </message>
    <message>
        <source>Gemeinsames Passwort, verbundene Apps, API-Schlüssel und Claude.</source>
        <translation>Shared password, connected apps, API keys and Claude.</translation>
    </message>
    <message>
        <source>Anmelden mit dem Konto der Gemeinde – Stimmen und Glossar kommen von dort.</source>
        <translation>Sign in with the congregation's account – voices and glossary come from there.</translation>
    </message>
    <message>
        <source>Was die App gerade tut – für die Fehlersuche.</source>
        <translation>What the app is doing right now – for troubleshooting.</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Sprachen</source>
        <translation>Languages</translation>
    </message>
    <message>
        <source>Ausgangssprache</source>
        <translation>Source language</translation>
    </message>
    <message>
        <source>Ausgangssprache automatisch</source>
        <translation>Automatic source language</translation>
    </message>
    <message>
        <source>Besucher-Adresse</source>
        <translation>Visitor address</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>HTTPS-Port</source>
        <translation>HTTPS port</translation>
    </message>
    <message>
        <source>Stimmen</source>
        <translation>Voices</translation>
    </message>
    <message>
        <source>Stimmen-Regie</source>
        <translation>Voice direction</translation>
    </message>
    <message>
        <source>Online-Zugang</source>
        <translation>Online access</translation>
    </message>
    <message>
        <source>Gäste-Netz</source>
        <translation>Guest network</translation>
    </message>
    <message>
        <source>Übersetzung</source>
        <translation>Translation</translation>
    </message>
    <message>
        <source>Audio-Eingang</source>
        <translation>Audio input</translation>
    </message>
    <message>
        <source>Ressourcen</source>
        <translation>Resources</translation>
    </message>
    <message>
        <source>Sprachen &amp; Laufzeit</source>
        <translation>Languages &amp; runtime</translation>
    </message>
    <message>
        <source>Aufzeichnung</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>Tempo &amp; Geschwindigkeit</source>
        <translation>Pace &amp; speed</translation>
    </message>
    <message>
        <source>Vorausschau</source>
        <translation>Look-ahead</translation>
    </message>
    <message>
        <source>Aussprache</source>
        <translation>Pronunciation</translation>
    </message>
    <message>
        <source>Testordner</source>
        <translation>Test folder</translation>
    </message>
    <message>
        <source>Testordner Video</source>
        <translation>Video test folder</translation>
    </message>
    <message>
        <source>Stille-Warnung</source>
        <translation>Silence warning</translation>
    </message>
    <message>
        <source>Thema des Tages</source>
        <translation>Topic of the day</translation>
    </message>
    <message>
        <source>Übersetzer</source>
        <translation>Translator</translation>
    </message>
    <message>
        <source>Claude-Modell</source>
        <translation>Claude model</translation>
    </message>
    <message>
        <source>Claude-Guthaben</source>
        <translation>Claude balance</translation>
    </message>
    <message>
        <source>Stimmen-Regeln</source>
        <translation>Voice rules</translation>
    </message>
    <message>
        <source>Kostengrenze Stimmen</source>
        <translation>Voice cost limit</translation>
    </message>
    <message>
        <source>Sprecher erkennen</source>
        <translation>Recognise speakers</translation>
    </message>
    <message>
        <source>Aufnahme-Ordner</source>
        <translation>Recording folder</translation>
    </message>
    <message>
        <source>Aufbewahrung</source>
        <translation>Retention</translation>
    </message>
    <message>
        <source>Grundtempo</source>
        <translation>Base pace</translation>
    </message>
    <message>
        <source>Netzwerk (Port, Adresse)</source>
        <translation>Network (port, address)</translation>
    </message>
    <message>
        <source>Glossar</source>
        <translation>Glossary</translation>
    </message>
    <message>
        <source>Glossar-Eintrag</source>
        <translation>Glossary entry</translation>
    </message>
    <message>
        <source>Hinweise für heute</source>
        <translation>Notes for today</translation>
    </message>
    <message>
        <source>Sprecherkarte</source>
        <translation>Speaker card</translation>
    </message>
    <message>
        <source>Ablauf</source>
        <translation>Running order</translation>
    </message>
    <message>
        <source>Training</source>
        <translation>Training</translation>
    </message>
    <message>
        <source>ProPresenter-Zuordnung</source>
        <translation>ProPresenter mapping</translation>
    </message>
    <message>
        <source>Ausgang zum Interface</source>
        <translation>Interface output</translation>
    </message>
    <message>
        <source>Verbundene Apps</source>
        <translation>Connected apps</translation>
    </message>
    <message>
        <source>Zugänge (OSC, RossTalk, Vuvezivir)</source>
        <translation>Control access (OSC, RossTalk, Vuvezivir)</translation>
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
        <source>an/aus</source>
        <translation>on/off</translation>
    </message>
    <message>
        <source>Nichts zum Rückgängigmachen</source>
        <translation>Nothing to undo</translation>
    </message>
    <message>
        <source>Nichts zum Wiederholen</source>
        <translation>Nothing to redo</translation>
    </message>
    <message>
        <source>Einstellungen (%1 Bereiche)</source>
        <translation>Settings (%1 areas)</translation>
    </message>
    <message>
        <source>%1 ‚%2‘ angelegt</source>
        <translation>%1 ‘%2’ added</translation>
    </message>
    <message>
        <source>%1 ‚%2‘ gelöscht</source>
        <translation>%1 ‘%2’ deleted</translation>
    </message>
    <message>
        <source>%1 ‚%2‘ entfernt</source>
        <translation>%1 ‘%2’ removed</translation>
    </message>
    <message>
        <source>%1 (%2 Einträge)</source>
        <translation>%1 (%2 entries)</translation>
    </message>
    <message>
        <source>%1 rückgängig gemacht</source>
        <translation>%1 undone</translation>
    </message>
    <message>
        <source>%1 wiederholt</source>
        <translation>%1 redone</translation>
    </message>
    <message>
        <source>Wie das System</source>
        <translation>Same as the system</translation>
    </message>
    <message>
        <source>Gerade läuft eine Übersetzung. Beim Neustart setzt sie für einige Sekunden aus und läuft dann von selbst weiter. Besser nach dem Gottesdienst neu starten.</source>
        <translation>A translation is running. A restart interrupts it for a few seconds, then it carries on by itself. Better restart after the service.</translation>
    </message>
    <message>
        <source>Die App schließt sich und öffnet sich gleich wieder in der neuen Sprache.</source>
        <translation>The app closes and opens again right away in the new language.</translation>
    </message>
    <message>
        <source>Alle</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Warnungen</source>
        <translation>Warnings</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Errors</translation>
    </message>
    <message>
        <source>1 Zeile</source>
        <translation>1 line</translation>
    </message>
    <message>
        <source>%1 Zeilen</source>
        <translation>%1 lines</translation>
    </message>
    <message>
        <source>Keine Treffer für „%1“</source>
        <translation>No results for “%1”</translation>
    </message>
    <message>
        <source>Live Translation</source>
        <translation>Live Translation</translation>
    </message>
    <message>
        <source>Widerrufen: %1</source>
        <translation>Undo: %1</translation>
    </message>
    <message>
        <source>Widerrufen</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Wiederholen: %1</source>
        <translation>Redo: %1</translation>
    </message>
    <message>
        <source>Wiederholen</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Server läuft</source>
        <translation>Server running</translation>
    </message>
    <message>
        <source>Server ist aus</source>
        <translation>Server is off</translation>
    </message>
    <message>
        <source>Keine Sitzung</source>
        <translation>No session</translation>
    </message>
    <message>
        <source>Sitzung: Pause</source>
        <translation>Session: paused</translation>
    </message>
    <message>
        <source>Sitzung läuft</source>
        <translation>Session running</translation>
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
        <source>Pause</source>
        <translation>Break</translation>
    </message>
    <message>
        <source>Admin öffnen</source>
        <translation>Open Admin</translation>
    </message>
    <message>
        <source>Ausschneiden</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>Einfügen</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Alles auswählen</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>Sitzung beenden</source>
        <translation>End Session</translation>
    </message>
    <message>
        <source>Sitzung beenden …</source>
        <translation>End Session …</translation>
    </message>
    <message>
        <source>Übersetzung beenden?</source>
        <translation>End the translation?</translation>
    </message>
    <message>
        <source>Die Handys bekommen dann keine Sätze und keine Stimme mehr, bis die nächste Sitzung startet.</source>
        <translation>The phones then get no more sentences and no voice until the next session starts.</translation>
    </message>
    <message>
        <source>Weiterlaufen lassen</source>
        <translation>Keep Running</translation>
    </message>
    <message>
        <source>Programm beenden?</source>
        <translation>Quit the program?</translation>
    </message>
    <message>
        <source>Gerade läuft eine Übersetzung. Mit dem Programm enden auch sie und der Server; die Handys bekommen nichts mehr.</source>
        <translation>A translation is running. Quitting ends it and the server; the phones get nothing more.</translation>
    </message>
    <message>
        <source>Programm beenden</source>
        <translation>Quit Program</translation>
    </message>
    <message>
        <source>Nicht mehr fragen</source>
        <translation>Don’t ask again</translation>
    </message>
    <message>
        <source>Läuft im Hintergrund weiter: Server und Übersetzung bleiben an. Das Fenster kommt über dieses Symbol zurück, Beenden steht in seinem Menü.</source>
        <translation>Keeps running in the background: the server and the translation stay on. This icon brings the window back; Quit is in its menu.</translation>
    </message>
    <message>
        <source>Kein Schlüsselbund erreichbar (Secret Service), der Schlüssel ist nicht gespeichert. Abhilfe: das Programm mit KELVANELIVE_NO_KEYCHAIN=datei starten – dann liegen die Schlüssel in einer Datei, die nur dieser Benutzer lesen kann. Der eingegebene Schlüssel bleibt im Feld.</source>
        <translation>No keyring reachable (Secret Service); the key is not saved. Remedy: start the program with KELVANELIVE_NO_KEYCHAIN=datei – the keys are then kept in a file that only this user can read. The key you entered stays in the field.</translation>
    </message>
    <message>
        <source>Aufruf: kelvane-live [--headless] [--data-dir ORDNER] [--demo] [--no-start] [--port N] [--page SEITE]

Übersetzt den Gottesdienst live: hört die Predigt, erkennt Sätze und übersetzt sie für die Handys
der Gemeinde, die Dolmetschkanäle und die Bühne. Ohne --headless öffnet sich das Fenster.

  --headless         ohne Fenster (Server, Kommandozeile): jedes Ereignis als eine JSON-Zeile
                     auf der Standardausgabe, Log-Meldungen der Bibliotheken auf stderr
  --data-dir ORDNER  Einstellungen, Glossar, Modelle und HLS-Dateien in ORDNER
  --demo             Vorführ-Motor: kein Netzwerkdienst, kein Audiogerät, kein Online-Dienst
  --no-start         weder Server noch Sitzung starten
  --port N           Port des Web-Servers statt des gespeicherten
  --page SEITE       das Fenster öffnet diese Seite (etwa live, status, log)
  --help, -h         diese Hilfe
  --version          Name und Version

Ohne Bildschirm (weder DISPLAY noch WAYLAND_DISPLAY) läuft das Programm nur mit --headless.
</source>
        <translation>Usage: kelvane-live [--headless] [--data-dir FOLDER] [--demo] [--no-start] [--port N] [--page PAGE]

Translates the church service live: listens to the sermon, recognises sentences and translates them for
the congregation's phones, the interpreting channels and the stage. Without --headless the window opens.

  --headless         without a window (server, command line): every event as one JSON line on the
                     standard output, the libraries' log messages on stderr
  --data-dir FOLDER  settings, glossary, models and HLS files in FOLDER
  --demo             demonstration engine: no network service, no audio device, no online service
  --no-start         start neither the server nor the session
  --port N           the web server's port instead of the stored one
  --page PAGE        the window opens this page (such as live, status, log)
  --help, -h         this help
  --version          name and version

Without a display (neither DISPLAY nor WAYLAND_DISPLAY) the program runs only with --headless.
</translation>
    </message>
    <message>
        <source>Fenster zeigen</source>
        <translation>Show Window</translation>
    </message>
    <message>
        <source>Server läuft auf %1</source>
        <translation>Server running at %1</translation>
    </message>
    <message>
        <source>%1 lesen, %2 hören, Szene %3</source>
        <translation>%1 reading, %2 listening, scene %3</translation>
    </message>
    <message>
        <source>Server stoppen</source>
        <translation>Stop Server</translation>
    </message>
    <message>
        <source>Server starten</source>
        <translation>Start Server</translation>
    </message>
    <message>
        <source>WAV-Datei, die statt des Eingangs in Echtzeit abgespielt wird</source>
        <translation>WAV file played in real time instead of the input</translation>
    </message>
    <message>
        <source>Server konnte nicht starten: </source>
        <translation>Server could not start: </translation>
    </message>
    <message>
        <source>Live-Übersetzung für Gottesdienste</source>
        <translation>Live translation for church services</translation>
    </message>
    <message>
        <source>Übersetzt die Predigt live – als Text und Stimme aufs Handy.</source>
        <translation>Translates the sermon live – as text and voice on the phone.</translation>
    </message>
    <message>
        <source>Mikrofon</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>Pegel</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>Reinhören</source>
        <translation>Listen</translation>
    </message>
    <message>
        <source>Kanal</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Drucken</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Besucher</source>
        <translation>Visitors</translation>
    </message>
    <message>
        <source>Mitschrift</source>
        <translation>Transcript</translation>
    </message>
    <message>
        <source>Sätze</source>
        <translation>Sentences</translation>
    </message>
    <message>
        <source>Latenz</source>
        <translation>Latency</translation>
    </message>
    <message>
        <source>Meldungen</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>Protokoll</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>Adresse</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Handys</source>
        <translation>Phones</translation>
    </message>
    <message>
        <source>Netzwerk</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>Zertifikat</source>
        <translation>Certificate</translation>
    </message>
    <message>
        <source>Kamera</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>Gesicht</source>
        <translation>Face</translation>
    </message>
    <message>
        <source>Passwort</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Schlüssel</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Dienste</source>
        <translation>Services</translation>
    </message>
    <message>
        <source>Einrichtung</source>
        <translation>Setup</translation>
    </message>
    <message>
        <source>Anmelden</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>Abmelden</source>
        <translation>Sign out</translation>
    </message>
    <message>
        <source>Stimme</source>
        <translation>Voice</translation>
    </message>
    <message>
        <source>Klon</source>
        <translation>Clone</translation>
    </message>
    <message>
        <source>klonen</source>
        <translation>clone</translation>
    </message>
    <message>
        <source>Einverständnis</source>
        <translation>Consent</translation>
    </message>
    <message>
        <source>Hörprobe</source>
        <translation>Sample</translation>
    </message>
    <message>
        <source>Einlernen</source>
        <translation>Enrol</translation>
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
        <source>Ausgang zum Audio-Interface</source>
        <translation>Output to the audio interface</translation>
    </message>
    <message>
        <source>Ausgänge</source>
        <translation>Outputs</translation>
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
        <source>Etwas ist fehlgeschlagen</source>
        <translation>Something failed</translation>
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
        <source>Thema des Tages</source>
        <translation>Topic of the day</translation>
    </message>
    <message>
        <source>z. B. Erntedank, Taufe</source>
        <translation>e.g. Harvest Festival, Baptism</translation>
    </message>
    <message>
        <source>Noch keine Sätze</source>
        <translation>No sentences yet</translation>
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
        <source>Stimmen starten, sobald ein Handy Ton einschaltet – oder mit dem Kopfhörer-Knopf (auch ohne Handy, zählt als „+1 Admin“). Aus ohne Handy-Hörer: Stimme stoppt sofort. Laufzeit: Admin › Einstellungen › Alle Einstellungen › Laufzeit; Sprachen und Originaltext dort unter „Sprachen“.</source>
        <translation>Voices start as soon as a phone turns on sound – or with the headphone button (also without a phone, counts as “+1 Admin”). Off without phone listeners: the voice stops at once. Run time: Admin › Einstellungen › Alle Einstellungen › Laufzeit; languages and the original text there under “Sprachen”.</translation>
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
        <source>Zwischenstand erscheint hier, sobald die Sitzung läuft.</source>
        <translation>The interim text appears here once the session runs.</translation>
    </message>
    <message>
        <source>Quellsprache: %1</source>
        <translation>Source language: %1</translation>
    </message>
    <message>
        <source>Erkannt (%1)</source>
        <translation>Recognized (%1)</translation>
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
        <source>Keine echte Übersetzung</source>
        <translation>No real translation</translation>
    </message>
    <message>
        <source>Die Leser sehen nur den markierten Ausgangstext.</source>
        <translation>Readers see only the marked source text.</translation>
    </message>
    <message>
        <source>%1: auf diesem Computer zurückgehalten, das Modell ist unsicher. Es übersetzt wieder, sobald es sicher ist.</source>
        <translation>%1: held back on this computer, the model is unsure. It translates again once it is sure.</translation>
    </message>
    <message>
        <source>%1: kein Modell auf diesem Computer schreibt diese Sprache. Übersetzt nur mit Claude-Schlüssel und Netz.</source>
        <translation>%1: no model on this computer writes this language. Translated only with a Claude key and network.</translation>
    </message>
    <message>
        <source>%1: kein Übersetzer eingestellt. Den Claude-Schlüssel in den Einstellungen eintragen.</source>
        <translation>%1: no translator set up. Enter the Claude key in the settings.</translation>
    </message>
    <message>
        <source>%1: Claude nicht erreichbar. Den Claude-Schlüssel in den Einstellungen und die Netzverbindung prüfen.</source>
        <translation>%1: Claude not reached. Check the Claude key in the settings and the network connection.</translation>
    </message>
    <message>
        <source>nicht übersetzt</source>
        <translation>not translated</translation>
    </message>
    <message>
        <source>Testübersetzung: kein Übersetzer verfügbar, die Leser sehen den markierten Ausgangstext</source>
        <translation>Test translation: no translator available, readers see the marked source text</translation>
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
        <source>Adresse kopieren</source>
        <translation>Copy address</translation>
    </message>
    <message>
        <source>Kopiert</source>
        <translation>Copied</translation>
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
        <source>Übersetzung ohne Netz</source>
        <translation>Translation without a network</translation>
    </message>
    <message>
        <source>Modell herunterladen</source>
        <translation>Download the model</translation>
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
        <source>Am Computer hören aus</source>
        <translation>Listening on this computer off</translation>
    </message>
    <message>
        <source>Reinhören am Computer aus</source>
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
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Adresse von Hand</source>
        <translation>Address by hand</translation>
    </message>
    <message>
        <source>Adresse von Hand für</source>
        <translation>Address by hand for</translation>
    </message>
    <message>
        <source>Adresse von Hand –</source>
        <translation>Address by hand –</translation>
    </message>
    <message>
        <source>Aktiv</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>Art</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>Assistent schließen – später über Hilfe › Einrichtungsassistent …</source>
        <translation>Close the assistant – later via Help › Setup Assistant …</translation>
    </message>
    <message>
        <source>Auf Standardausgabe umstellen …</source>
        <translation>Switch to the default output …</translation>
    </message>
    <message>
        <source>Aufteilung</source>
        <translation>Layout</translation>
    </message>
    <message>
        <source>Ausgabegerät</source>
        <translation>Output device</translation>
    </message>
    <message>
        <source>Ausgang für Übersetzeranlagen</source>
        <translation>Output for interpreter systems</translation>
    </message>
    <message>
        <source>Claude &amp; MCP</source>
        <translation>Claude &amp; MCP</translation>
    </message>
    <message>
        <source>Damit Claude diese App vorbereiten und bedienen kann – nur im eigenen Netz.</source>
        <translation>So that Claude can prepare and operate this app – only in your own network.</translation>
    </message>
    <message>
        <source>Danach ist diese App mit keiner anderen mehr verbunden.</source>
        <translation>Afterwards this app is connected to no other.</translation>
    </message>
    <message>
        <source>Datei</source>
        <translation>File</translation>
    </message>
    <message>
        <source>WAV-Datei</source>
        <translation>WAV file</translation>
    </message>
    <message>
        <source>Alle Dateien</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>Datei wählen …</source>
        <translation>Choose file …</translation>
    </message>
    <message>
        <source>Dieser Kanal ist schon einer anderen Sprache zugewiesen – beide Sprachen würden sich überlagern.</source>
        <translation>This channel is already assigned to another language – both languages would overlap.</translation>
    </message>
    <message>
        <source>Dieser Computer hört</source>
        <translation>This computer hears</translation>
    </message>
    <message>
        <source>Eine Sprache auf alle Kanäle</source>
        <translation>One language on all channels</translation>
    </message>
    <message>
        <source>Eingangston nach dem Gain, ohne Übersetzung. Keine Stimm-Minuten.</source>
        <translation>Input sound after the gain, without translation. No voice minutes.</translation>
    </message>
    <message>
        <source>Gemeinsames Passwort</source>
        <translation>Shared password</translation>
    </message>
    <message>
        <source>Geräte neu laden</source>
        <translation>Reload devices</translation>
    </message>
    <message>
        <source>Jede Sprache auf einen eigenen Kanal</source>
        <translation>Each language on a channel of its own</translation>
    </message>
    <message>
        <source>Jede ausgegebene Sprache läuft als eigene Stimme und verbraucht Stimm-Minuten, solange die Ausgabe an ist und eine Sitzung läuft. Der Originalton verbraucht keine.</source>
        <translation>Each language sent out runs as a voice of its own and uses voice minutes while the output is on and a session runs. The original sound uses none.</translation>
    </message>
    <message>
        <source>Jetzt prüfen</source>
        <translation>Check now</translation>
    </message>
    <message>
        <source>KI-Brain</source>
        <translation>AI brain</translation>
    </message>
    <message>
        <source>Kanäle am Gerät</source>
        <translation>Channels on the device</translation>
    </message>
    <message>
        <source>Keine Netzwerkadresse</source>
        <translation>No network address</translation>
    </message>
    <message>
        <source>Lautstärke</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Lautstärke Reinhören</source>
        <translation>Listen-in volume</translation>
    </message>
    <message>
        <source>Läuft dauerhaft, auch ohne Handy – jede Sprache zählt als Hörer („+1 Interface“). Die Standardausgabe des Computers bleibt, wie sie ist.</source>
        <translation>Runs all the time, also without phones – each language counts as a listener (“+1 interface”). The computer's default output stays as it is.</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Löschen …</source>
        <translation>Delete …</translation>
    </message>
    <message>
        <source>Neu suchen</source>
        <translation>Search again</translation>
    </message>
    <message>
        <source>Nur nötig, wenn die App nicht gefunden wird. Leer = wieder automatisch suchen.</source>
        <translation>Only needed when the app is not found. Empty = search automatically again.</translation>
    </message>
    <message>
        <source>Originalton und Eingang liegen auf demselben Gerät. Nicht über Lautsprecher im Raum mit offenem Predigt-Mikrofon ausgeben – es kommt zu Rückkopplung.</source>
        <translation>Original sound and input are on the same device. Do not play it over loudspeakers in the room with an open pulpit microphone – it will feed back.</translation>
    </message>
    <message>
        <source>Originalton · ohne Übersetzung</source>
        <translation>Original sound · without translation</translation>
    </message>
    <message>
        <source>Passwort löschen?</source>
        <translation>Delete the password?</translation>
    </message>
    <message>
        <source>Passwort verbergen</source>
        <translation>Hide password</translation>
    </message>
    <message>
        <source>Passwort zeigen</source>
        <translation>Show password</translation>
    </message>
    <message>
        <source>Predigtsprache</source>
        <translation>Sermon language</translation>
    </message>
    <message>
        <source>Quelle</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>Schaubild: Presenter, Show, Bridge und Übersetzung (KI-Brain) sprechen direkt miteinander. Diese App:</source>
        <translation>Diagram: Presenter, Show, Bridge and Translation (AI brain) talk to each other directly. This app:</translation>
    </message>
    <message>
        <source>Schlüssel bleiben im Schlüsselbund (Secret Service) dieses Computers und werden nie angezeigt. „Testen“ fragt nur das Konto ab und kostet nichts.</source>
        <translation>Keys stay in this computer’s keyring (Secret Service) and are never shown. “Test” only asks the account and costs nothing.</translation>
    </message>
    <message>
        <source>Spielt den gewählten Eingang (nach Gain) auf der Standard-Ausgabe des Computers ab.</source>
        <translation>Plays the chosen input (after gain) on the computer's default output.</translation>
    </message>
    <message>
        <source>Sprache entfernen</source>
        <translation>Remove language</translation>
    </message>
    <message>
        <source>Sprache hinzufügen</source>
        <translation>Add language</translation>
    </message>
    <message>
        <source>Sprachen auf die Übersetzeranlage ausgeben</source>
        <translation>Send languages to the interpreter system</translation>
    </message>
    <message>
        <source>Stereo: zwei Sprachen links und rechts</source>
        <translation>Stereo: two languages left and right</translation>
    </message>
    <message>
        <source>Testen</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>Was der Prediger spricht. Übersetzt wird in alle angebotenen Sprachen außer dieser. Eine laufende Erkennung startet beim Wechsel neu. Welche Sprachen dieser Computer hört, hängt vom Sprachmodell unten ab.</source>
        <translation>What the preacher speaks. Everything is translated into all offered languages except this one. A running recognition restarts on a change. Which languages this computer hears depends on the speech model below.</translation>
    </message>
    <message>
        <source>Wird in Echtzeit abgespielt, als käme sie vom Mikrofon (nur zum Testen).</source>
        <translation>Played in real time as if it came from the microphone (for tests only).</translation>
    </message>
    <message>
        <source>Zurück</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>diese App</source>
        <translation>this app</translation>
    </message>
    <message>
        <source>z. B. 10.0.0.5:8080</source>
        <translation>e.g. 10.0.0.5:8080</translation>
    </message>
    <message>
        <source>Ändern …</source>
        <translation>Change …</translation>
    </message>
    <message>
        <source>Übernehmen</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Bild für den Sprecher (wird klein gespeichert)</source>
        <translation>Picture for the speaker (stored small)</translation>
    </message>
    <message>
        <source>Bilder</source>
        <translation>Pictures</translation>
    </message>
    <message>
        <source>Nicht verfügbar</source>
        <translation>Not available</translation>
    </message>
    <message>
        <source>Nicht gespeichert</source>
        <translation>Not saved</translation>
    </message>
    <message>
        <source>Geklonte Stimme gelöscht.</source>
        <translation>Cloned voice deleted.</translation>
    </message>
    <message>
        <source>Frauenstimme</source>
        <translation>Woman's voice</translation>
    </message>
    <message>
        <source>Männerstimme</source>
        <translation>Man's voice</translation>
    </message>
    <message>
        <source>von Automatik erkannt</source>
        <translation>recognised automatically</translation>
    </message>
    <message>
        <source>eingelernt</source>
        <translation>enrolled</translation>
    </message>
    <message>
        <source>nicht eingelernt</source>
        <translation>not enrolled</translation>
    </message>
    <message>
        <source>Automatisch</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>folgt dem Sprecher</source>
        <translation>follows the speaker</translation>
    </message>
    <message>
        <source>App schaltet selbst um</source>
        <translation>the app switches by itself</translation>
    </message>
    <message>
        <source>Mann spricht</source>
        <translation>A man speaks</translation>
    </message>
    <message>
        <source>Frau spricht</source>
        <translation>A woman speaks</translation>
    </message>
    <message>
        <source>ohne Karte</source>
        <translation>without a card</translation>
    </message>
    <message>
        <source>· erkannt: </source>
        <translation>· recognised: </translation>
    </message>
    <message>
        <source>Ab jetzt: </source>
        <translation>From now on: </translation>
    </message>
    <message>
        <source> – gilt für alles, was ab dem Klick reinkommt.</source>
        <translation> – applies to everything that comes in after the click.</translation>
    </message>
    <message>
        <source>Männerstimme (Standard)</source>
        <translation>Man's voice (standard)</translation>
    </message>
    <message>
        <source>Frauenstimme (Standard)</source>
        <translation>Woman's voice (standard)</translation>
    </message>
    <message>
        <source>Stimmklon: </source>
        <translation>Voice clone: </translation>
    </message>
    <message>
        <source>Stimmklon (zugewiesen)</source>
        <translation>Voice clone (assigned)</translation>
    </message>
    <message>
        <source>Neuer Sprecher</source>
        <translation>New Speaker</translation>
    </message>
    <message>
        <source>Sprecher bearbeiten</source>
        <translation>Edit Speaker</translation>
    </message>
    <message>
        <source>Anlegen</source>
        <translation>Create</translation>
    </message>
    <message>
        <source>Bitte einen Namen eingeben.</source>
        <translation>Please enter a name.</translation>
    </message>
    <message>
        <source>„%1“ löschen?</source>
        <translation>Delete “%1”?</translation>
    </message>
    <message>
        <source>Stimme folgt dem Redner</source>
        <translation>voice follows the speaker</translation>
    </message>
    <message>
        <source>Automatisch · Dolmetscher</source>
        <translation>Automatic · Interpreter</translation>
    </message>
    <message>
        <source>spricht fortlaufend mit eigener Stimme</source>
        <translation>speaks continuously with a voice of its own</translation>
    </message>
    <message>
        <source>Britisch</source>
        <translation>British</translation>
    </message>
    <message>
        <source>spricht gerade</source>
        <translation>speaking now</translation>
    </message>
    <message>
        <source>Bearbeiten …</source>
        <translation>Edit …</translation>
    </message>
    <message>
        <source>Aus der Leiste nehmen</source>
        <translation>Remove from the Bar</translation>
    </message>
    <message>
        <source>%1 bearbeiten</source>
        <translation>Edit %1</translation>
    </message>
    <message>
        <source>Die App erkennt selbst, wer spricht (Sprecherkarten, Bild, Mann/Frau), und schaltet die Stimme um.</source>
        <translation>The app recognises who is speaking (speaker cards, picture, man/woman) and switches the voice.</translation>
    </message>
    <message>
        <source>Ausgeblendet:</source>
        <translation>Hidden:</translation>
    </message>
    <message>
        <source>Wieder in der Leiste zeigen</source>
        <translation>Show in the bar again</translation>
    </message>
    <message>
        <source>Sprecher anlegen</source>
        <translation>Add Speaker</translation>
    </message>
    <message>
        <source>Stimmen im Konto</source>
        <translation>Voices in the Account</translation>
    </message>
    <message>
        <source>Im Sendeweg Online spricht die Stimme, die ihr im Konto den Sprecherkarten gebt. Ein Klick gilt ab sofort; ohne laufende Sendung als Startsprecher.</source>
        <translation>On the online send path, the voice you give the speaker cards in the account speaks. A click applies at once; without a running broadcast it sets the starting speaker.</translation>
    </message>
    <message>
        <source>Im Konto bearbeiten</source>
        <translation>Edit in the Account</translation>
    </message>
    <message>
        <source>Stimme je Sprache im Konto</source>
        <translation>Voice per Language in the Account</translation>
    </message>
    <message>
        <source>Sprecherkarten neu laden</source>
        <translation>Reload speaker cards</translation>
    </message>
    <message>
        <source>Bild wählen …</source>
        <translation>Choose Picture …</translation>
    </message>
    <message>
        <source>Ohne Bild: Anfangsbuchstabe</source>
        <translation>Without a picture: initial</translation>
    </message>
    <message>
        <source>Bild entfernen</source>
        <translation>Remove Picture</translation>
    </message>
    <message>
        <source>Farbe %1</source>
        <translation>Colour %1</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>z. B. Pastor Walther</source>
        <translation>e.g. Pastor Walther</translation>
    </message>
    <message>
        <source>In der Leiste „Wer spricht?“ zeigen</source>
        <translation>Show in the “Who is speaking?” bar</translation>
    </message>
    <message>
        <source>Die Stimme gilt für alle Sprachen mit Stimme. Ohne Stimmklon spricht die Männer- bzw. Frauenstimme der Stimmen-Regie.</source>
        <translation>The voice applies to every language with a voice. Without a voice clone, the voice director's man's or woman's voice speaks.</translation>
    </message>
    <message>
        <source>Sprecher löschen</source>
        <translation>Delete Speaker</translation>
    </message>
    <message>
        <source>Karte, Foto und Einlernen werden entfernt. Strg+Z holt sie zurück.</source>
        <translation>The card, photo and enrolment are removed. Ctrl+Z brings them back.</translation>
    </message>
    <message>
        <source>Bild entfernen?</source>
        <translation>Remove the picture?</translation>
    </message>
    <message>
        <source>Das Bild wird beim Speichern entfernt; Abbrechen lässt es, wie es war.</source>
        <translation>The picture is removed when you save; Cancel leaves it as it was.</translation>
    </message>
    <message>
        <source>Lokaler Notbetrieb (Sendeweg Lokal)</source>
        <translation>Local emergency mode (local send path)</translation>
    </message>
    <message>
        <source>Wer spricht?</source>
        <translation>Who is speaking?</translation>
    </message>
    <message>
        <source>Ein Klick wirkt ab sofort am Eingang: Was ab dem Klick ins Mikrofon kommt, spricht mit der neuen Stimme. Schon Gesprochenes bleibt bei der alten Stimme, auch wenn es noch nicht vorgelesen ist.</source>
        <translation>A click applies at the input at once: what reaches the microphone after the click speaks with the new voice. What was said before keeps the old voice, even if it has not been read out yet.</translation>
    </message>
    <message>
        <source>„Automatisch“: Die App erkennt selbst, wer spricht – über eingelernte Sprecherkarten, über das Bild (Sprecher über das Bild) oder Mann/Frau – und schaltet die Stimme dann selbst um.

Eine Karte anklicken legt den Redner von Hand fest, bis du wieder „Automatisch“ wählst. Dasselbe geht in der Admin-Seite, am iPhone und über Vuvezivir.

Ein Klick bis 1,5 s nach Satzanfang zählt noch für diesen Satz (man klickt meist, sobald jemand anfängt). Bleistift oder Rechtsklick: Name, Bild, Farbe, Stimme und ob die Karte in der Leiste steht.</source>
        <translation>“Automatic”: the app recognises who is speaking – through enrolled speaker cards, the picture (speaker by picture) or man/woman – and switches the voice by itself.

Clicking a card sets the speaker by hand until you choose “Automatic” again. The same works on the admin page, on the iPhone and through Vuvezivir.

A click up to 1.5 s after a sentence starts still counts for that sentence (one usually clicks as soon as someone starts). Pencil or right click: name, picture, colour, voice and whether the card is in the bar.</translation>
    </message>
    <message>
        <source>Klon bei ElevenLabs endgültig löschen?</source>
        <translation>Delete the clone at ElevenLabs for good?</translation>
    </message>
    <message>
        <source>Das lässt sich nicht rückgängig machen. Ist er der Karte zugewiesen, spricht danach die Standardstimme.</source>
        <translation>This cannot be undone. If it is assigned to the card, the standard voice speaks afterwards.</translation>
    </message>
    <message>
        <source>Klon löschen</source>
        <translation>Delete Clone</translation>
    </message>
    <message>
        <source>Die Domain zeigt in diesem Netz nicht auf diesen Computer – hier gilt die IP. Der QR-Code bleibt bei %1.</source>
        <translation>On this network the domain does not point to this computer – the IP applies here. The QR code stays at %1.</translation>
    </message>
    <message numerus="yes">
        <source>%n Handys neu geladen</source>
        <translation>
            <numerusform>%n phone reloaded</numerusform>
            <numerusform>%n phones reloaded</numerusform>
        </translation>
    </message>
    <message>
        <source>geprüft %1</source>
        <translation>checked %1</translation>
    </message>
    <message>
        <source>Keine Leser – Text stoppt in %1</source>
        <translation>No readers – text stops in %1</translation>
    </message>
    <message>
        <source>kostet · %1</source>
        <translation>paid · %1</translation>
    </message>
    <message>
        <source>lokal erzeugt · %1</source>
        <translation>generated locally · %1</translation>
    </message>
    <message>
        <source>Keine Hörer – Stimme stoppt in %1</source>
        <translation>No listeners – voice stops in %1</translation>
    </message>
    <message>
        <source>Rückstand %1</source>
        <translation>Behind by %1</translation>
    </message>
    <message>
        <source>Am Computer reinhören: %1</source>
        <translation>Listen in on this computer: %1</translation>
    </message>
    <message>
        <source>%1 Text · 1 Stimme</source>
        <translation>%1 text · 1 voice</translation>
    </message>
    <message numerus="yes">
        <source>%1 Text · %n Stimmen</source>
        <translation>
            <numerusform>%1 text · %n voice</numerusform>
            <numerusform>%1 text · %n voices</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 (%2, kostet)</source>
        <translation>%1 (%2, paid)</translation>
    </message>
    <message>
        <source>%1 (%2, lokal erzeugt)</source>
        <translation>%1 (%2, generated locally)</translation>
    </message>
    <message>
        <source>%1 (%2, kostet, startet)</source>
        <translation>%1 (%2, paid, starting)</translation>
    </message>
    <message>
        <source>%1 (%2, lokal erzeugt, startet)</source>
        <translation>%1 (%2, generated locally, starting)</translation>
    </message>
    <message>
        <source>Stimmen gerade: %1</source>
        <translation>Voices now: %1</translation>
    </message>
    <message>
        <source>%1 weitere ohne Ton (nur Text) · %2</source>
        <translation>%1 more without sound (text only) · %2</translation>
    </message>
    <message>
        <source>%1 Credits übrig</source>
        <translation>%1 credits left</translation>
    </message>
    <message>
        <source>reicht ≈ %1 bei jetzigem Verbrauch</source>
        <translation>lasts ≈ %1 at the current use</translation>
    </message>
    <message>
        <source>reicht ≈ %1 je Sprache</source>
        <translation>lasts ≈ %1 per language</translation>
    </message>
    <message>
        <source>%1 Credits/min · 1 Sprache</source>
        <translation>%1 credits/min · 1 language</translation>
    </message>
    <message numerus="yes">
        <source>%1 Credits/min · %n Sprachen</source>
        <translation>
            <numerusform>%1 credits/min · %n language</numerusform>
            <numerusform>%1 credits/min · %n languages</numerusform>
        </translation>
    </message>
    <message>
        <source>Seit %1 s kein Signal</source>
        <translation>No signal for %1 s</translation>
    </message>
    <message>
        <source>fehlt: %1</source>
        <translation>missing: %1</translation>
    </message>
    <message numerus="yes">
        <source>online · %n Verbindungen zu Cloudflare</source>
        <translation>
            <numerusform>online · %n connection to Cloudflare</numerusform>
            <numerusform>online · %n connections to Cloudflare</numerusform>
        </translation>
    </message>
    <message>
        <source>Auch über 5G: %1 · von außen nur Text und Stimme, Admin bleibt im WLAN</source>
        <translation>Also over 5G: %1 · from outside only text and voice, the admin stays on the Wi-Fi</translation>
    </message>
    <message>
        <source>%1, dann die Sitzung neu starten.</source>
        <translation>%1, then restart the session.</translation>
    </message>
    <message>
        <source>Stimmen: %1 von %2 vollständig</source>
        <translation>Voices: %1 of %2 complete</translation>
    </message>
    <message>
        <source>· fehlt: %1</source>
        <translation>· missing: %1</translation>
    </message>
    <message>
        <source>Ältere Spracherkennung (%1)</source>
        <translation>Older speech recognition (%1)</translation>
    </message>
    <message>
        <source>Es wird nichts erkannt: %1</source>
        <translation>Nothing is recognised: %1</translation>
    </message>
    <message>
        <source>%1 · %2</source>
        <translation>%1 · %2</translation>
    </message>
    <message>
        <source>Sprechtempo: %1</source>
        <translation>Speech tempo: %1</translation>
    </message>
    <message>
        <source>Sprechtempo: %1 · bei Rückstand schneller</source>
        <translation>Speech tempo: %1 · faster when behind</translation>
    </message>
    <message>
        <source>%1: Text</source>
        <translation>%1: text</translation>
    </message>
    <message>
        <source>%1: Stimme · %2 hören</source>
        <translation>%1: voice · %2 listening</translation>
    </message>
    <message>
        <source>%1: Stimme bereit</source>
        <translation>%1: voice ready</translation>
    </message>
    <message>
        <source>%1: Stimme angehalten</source>
        <translation>%1: voice paused</translation>
    </message>
    <message>
        <source>%1: nur Text</source>
        <translation>%1: text only</translation>
    </message>
    <message>
        <source>%1: Stimme gestört</source>
        <translation>%1: voice faulty</translation>
    </message>
    <message>
        <source>%1: Stimme aus</source>
        <translation>%1: voice off</translation>
    </message>
    <message numerus="yes">
        <source>Online live · %n Handys</source>
        <translation>
            <numerusform>Online live · %n phone</numerusform>
            <numerusform>Online live · %n phones</numerusform>
        </translation>
    </message>
    <message>
        <source>Verbindung weg seit %1 s – verbindet neu …</source>
        <translation>Connection lost for %1 s – reconnecting …</translation>
    </message>
    <message>
        <source>Die geplante Sendung endet um %1.</source>
        <translation>The scheduled broadcast ends at %1.</translation>
    </message>
    <message>
        <source>Geplant: %1</source>
        <translation>Scheduled: %1</translation>
    </message>
    <message>
        <source>Geplant: %1 · bis %2</source>
        <translation>Scheduled: %1 · until %2</translation>
    </message>
    <message>
        <source>Nächste Sendung: %1 · %2–%3</source>
        <translation>Next broadcast: %1 · %2–%3</translation>
    </message>
    <message>
        <source>Stimmen-Plätze belegt – Ton nur in: %1, sonst Text.</source>
        <translation>Voice slots taken – sound only in: %1, text otherwise.</translation>
    </message>
    <message numerus="yes">
        <source>%n Zuhörer hören gerade nur Text.</source>
        <translation>
            <numerusform>%n listener is hearing only text right now.</numerusform>
            <numerusform>%n listeners are hearing only text right now.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 (%n Kanäle)</source>
        <translation>
            <numerusform>%1 (%n channel)</numerusform>
            <numerusform>%1 (%n channels)</numerusform>
        </translation>
    </message>
    <message>
        <source>Kanal %1</source>
        <translation>Channel %1</translation>
    </message>
    <message>
        <source>Seit %1 s kein Signal am Eingang.</source>
        <translation>No signal at the input for %1 s.</translation>
    </message>
    <message>
        <source>Ausgabe: %1 · ca. %2 s verzögert</source>
        <translation>Output: %1 · delayed by about %2 s</translation>
    </message>
    <message>
        <source>Gerade läuft die Stimme %1 (Status › Stimmen live). Einschalten wechselt auf den Eingang.</source>
        <translation>The voice %1 is playing right now (Status › Voices live). Switching on changes to the input.</translation>
    </message>
    <message>
        <source>%1 (nicht angeschlossen)</source>
        <translation>%1 (not connected)</translation>
    </message>
    <message>
        <source>%1 ist nicht angeschlossen. Die Ausgabe bleibt still und startet von selbst, sobald das Gerät wieder da ist.</source>
        <translation>%1 is not connected. The output stays silent and starts by itself as soon as the device is back.</translation>
    </message>
    <message>
        <source>%1 (ohne Stimme)</source>
        <translation>%1 (no voice)</translation>
    </message>
    <message>
        <source>Verzögerung Stimme → Ausgang ≈ %1 s</source>
        <translation>Delay voice → output ≈ %1 s</translation>
    </message>
    <message>
        <source>Verzögerung Stimme → Ausgang ≈ %1 s · ab fertiger Stimme %2 s</source>
        <translation>Delay voice → output ≈ %1 s · from the finished voice %2 s</translation>
    </message>
    <message>
        <source>%1 läuft gerade nicht. Wird sie hinzugefügt, startet eine eigene Stimme und verbraucht Stimm-Minuten, solange die Ausgabe an ist und eine Sitzung läuft.</source>
        <translation>%1 is not running right now. Once added, it starts a voice of its own and uses voice minutes while the output is on and a session runs.</translation>
    </message>
    <message>
        <source>Die Standardausgabe des Computers (%1) ist ein Lautsprecher im Raum.</source>
        <translation>The computer’s default output (%1) is a loudspeaker in the room.</translation>
    </message>
    <message>
        <source>Das gewählte Gerät fehlt. Die Ausgabe geht dann auf die Standardausgabe des Computers (%1).</source>
        <translation>The chosen device is missing. The output then goes to the computer’s default output (%1).</translation>
    </message>
    <message numerus="yes">
        <source>%n Ausgänge</source>
        <translation>
            <numerusform>%n output</numerusform>
            <numerusform>%n outputs</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 · von Hand</source>
        <translation>%1 · manual</translation>
    </message>
    <message>
        <source>Schlüssel holen: %1</source>
        <translation>Get a key: %1</translation>
    </message>
    <message>
        <source>Schritt %1 von 6: %2</source>
        <translation>Step %1 of 6: %2</translation>
    </message>
    <message>
        <source>Schritt %1 von 6: %2, aktuell</source>
        <translation>Step %1 of 6: %2, current</translation>
    </message>
    <message>
        <source>Claude erreicht die App über %1, sobald der Server läuft.</source>
        <translation>Claude reaches the app at %1 once the server runs.</translation>
    </message>
    <message>
        <source>Im Netz über %1. Die anderen Apps müssen im selben Netz sein.</source>
        <translation>On the network through %1. The other apps must be on the same network.</translation>
    </message>
    <message>
        <source>Schlüssel für %1</source>
        <translation>Key for %1</translation>
    </message>
    <message numerus="yes">
        <source>%n Karten</source>
        <translation>
            <numerusform>%n card</numerusform>
            <numerusform>%n cards</numerusform>
        </translation>
    </message>
    <message>
        <source>1 Handy neu geladen</source>
        <translation>1 phone reloaded</translation>
    </message>
    <message>
        <source>unter 1 min</source>
        <translation>under 1 min</translation>
    </message>
    <message>
        <source>Handys, die hören; dazu der Ausgang zum Audio-Interface (Seite Ausgang), hält die Stimme am Laufen</source>
        <translation>Phones that listen; plus the output to the audio interface (Output page), keeps the voice running</translation>
    </message>
    <message>
        <source>Handys, die hören; dazu Admin-Reinhören (Browser oder Computer), hält die Stimme am Laufen</source>
        <translation>Phones that listen; plus listening in from the admin (browser or computer), keeps the voice running</translation>
    </message>
    <message>
        <source>Stimme startet … erste Sätze in einigen Sekunden · kostet, solange du reinhörst</source>
        <translation>Voice starting … first sentences in a few seconds · costs while you listen in</translation>
    </message>
    <message>
        <source>Stimme startet … erste Sätze in einigen Sekunden</source>
        <translation>Voice starting … first sentences in a few seconds</translation>
    </message>
    <message>
        <source>Am Computer hören – hält die Stimme am Laufen; aus ohne Handy-Hörer stoppt sie sofort</source>
        <translation>Listen on this computer – keeps the voice running; off without phone listeners stops it at once</translation>
    </message>
    <message>
        <source>Am Computer hören – startet Text und Stimme dieser Sprache, auch ohne Handy</source>
        <translation>Listen on this computer – starts text and voice of this language, also without a phone</translation>
    </message>
    <message>
        <source>lokal erzeugt</source>
        <translation>generated locally</translation>
    </message>
    <message>
        <source>KI-Stimme</source>
        <translation>AI voice</translation>
    </message>
    <message>
        <source>Keine Spracherkennung: es wird nichts erkannt und nichts übersetzt</source>
        <translation>No speech recognition: nothing is recognised and nothing translated</translation>
    </message>
    <message>
        <source>Mit einem Whisper-Modell für die Predigtsprache erkennt die App Predigten deutlich besser und schneller. Bitte ein Whisper-Modell in den Ordner „models“ im Datenordner legen.</source>
        <translation>With a Whisper model for the sermon language the app recognises sermons much better and faster. Please put a Whisper model into the “models” folder in the data folder.</translation>
    </message>
    <message>
        <source>Live – keine Spracherkennung</source>
        <translation>Live – no speech recognition</translation>
    </message>
    <message>
        <source>Englisch mit britischem Akzent</source>
        <translation>English with a British accent</translation>
    </message>
    <message>
        <source>Begriffe &amp; Hinweise</source>
        <translation>Terms &amp; notes</translation>
    </message>
    <message>
        <source>Begriffe &amp; Hinweise:</source>
        <translation>Terms &amp; notes:</translation>
    </message>
    <message>
        <source>Stimme folgt dem Redner · zählt durchgehend</source>
        <translation>voice follows the speaker · counts throughout</translation>
    </message>
    <message>
        <source>Die geplante Sendung endet gleich.</source>
        <translation>The scheduled broadcast ends shortly.</translation>
    </message>
    <message>
        <source>Das gewählte Gerät</source>
        <translation>The chosen device</translation>
    </message>
    <message>
        <source>Willkommen</source>
        <translation>Welcome</translation>
    </message>
    <message>
        <source>Apps finden</source>
        <translation>Find apps</translation>
    </message>
    <message>
        <source>Diese App</source>
        <translation>This app</translation>
    </message>
    <message>
        <source>Fertig</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Adresse von Hand (…) nur, wenn eine App nicht von selbst gefunden wird.</source>
        <translation>Manual address (…) only when an app is not found by itself.</translation>
    </message>
    <message>
        <source>Alle Kelvane-Apps müssen im selben Netz sein (Produktionsnetz, nicht Gäste-WLAN).</source>
        <translation>All Kelvane apps must be on the same network (production network, not the guest Wi-Fi).</translation>
    </message>
    <message>
        <source>Alle Kelvane-Apps müssen im selben Netz sein – im Produktionsnetz, nicht im Gäste-WLAN.</source>
        <translation>All Kelvane apps must be on the same network – the production network, not the guest Wi-Fi.</translation>
    </message>
    <message>
        <source>Alles Wichtige auf einen Blick. Später jederzeit unter Einstellungen › Verbindungen.</source>
        <translation>Everything important at a glance. Later at any time under Settings › Connections.</translation>
    </message>
    <message>
        <source>Andere Apps finden</source>
        <translation>Find Other Apps</translation>
    </message>
    <message>
        <source>Anleitung für Claude (MCP)</source>
        <translation>Guide for Claude (MCP)</translation>
    </message>
    <message>
        <source>Anleitung</source>
        <translation>Guide</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>Audiogerät</source>
        <translation>Audio device</translation>
    </message>
    <message>
        <source>Auf Standardausgabe umstellen?</source>
        <translation>Switch to the default output?</translation>
    </message>
    <message>
        <source>Automatisch (Deutsch ↔ Englisch)</source>
        <translation>Automatic (German ↔ English)</translation>
    </message>
    <message>
        <source>Bereit für Claude</source>
        <translation>Ready for Claude</translation>
    </message>
    <message>
        <source>Bin ich im richtigen Netz?</source>
        <translation>Am I on the right network?</translation>
    </message>
    <message>
        <source>Bitte Kopfhörer oder die Übersetzeranlage verwenden.</source>
        <translation>Please use headphones or the interpreting system.</translation>
    </message>
    <message>
        <source>Bonjour ist aus – nur Adressen von Hand.</source>
        <translation>Bonjour is off – manual addresses only.</translation>
    </message>
    <message>
        <source>Claude braucht das Token „Alles“ – im Admin unter Einstellungen › Alle Einstellungen › Zugangsschlüssel (admin).</source>
        <translation>Claude needs the “Everything” token – in the admin under Einstellungen › Alle Einstellungen › Zugangsschlüssel (admin).</translation>
    </message>
    <message>
        <source>Claude und ElevenLabs</source>
        <translation>Claude and ElevenLabs</translation>
    </message>
    <message>
        <source>Claude übersetzt, ElevenLabs spricht. Schlüssel einfügen und „Testen“ – das kostet nichts.</source>
        <translation>Claude translates, ElevenLabs speaks. Paste the keys and “Test” – it costs nothing.</translation>
    </message>
    <message>
        <source>Das KI-Brain: übersetzt die Predigt live, über sie laufen Übersetzung und KI-Stimmen.</source>
        <translation>The AI brain: translates the sermon live; translation and AI voices run through it.</translation>
    </message>
    <message>
        <source>Die Apps finden sich im selben Netz von selbst. Die Liste aktualisiert sich laufend.</source>
        <translation>The apps find each other by themselves on the same network. The list updates continuously.</translation>
    </message>
    <message>
        <source>Die laufende Sitzung startet mit dem neuen Eingang neu.</source>
        <translation>The running session restarts with the new input.</translation>
    </message>
    <message>
        <source>Die vier Kelvane-Apps arbeiten zusammen – in drei Minuten ist alles verbunden.</source>
        <translation>The four Kelvane apps work together – everything is connected in three minutes.</translation>
    </message>
    <message>
        <source>Diese Sprache läuft gerade nicht</source>
        <translation>This language is not running right now</translation>
    </message>
    <message>
        <source>Dieser Computer und alle verbundenen Apps müssen im selben Netz sein – im Produktionsnetz, nicht im Gäste-WLAN.</source>
        <translation>This computer and all connected apps must be on the same network – the production network, not the guest Wi-Fi.</translation>
    </message>
    <message>
        <source>Dort ist ein anderes Passwort eingetragen – in allen Apps neu eintragen</source>
        <translation>A different password is entered there – enter it again in all apps</translation>
    </message>
    <message>
        <source>Dort ist noch kein Passwort eingetragen</source>
        <translation>No password is entered there yet</translation>
    </message>
    <message>
        <source>Ein Passwort für alle Kelvane-Apps. Wer es hat, ist verbunden – auch nach einem IP-Wechsel.</source>
        <translation>One password for all Kelvane apps. Whoever has it is connected – also after an IP change.</translation>
    </message>
    <message>
        <source>Ein Passwort für alle verbundenen Apps. Wer es hat, ist verbunden – auch nach einem IP-Wechsel.</source>
        <translation>One password for all connected apps. Whoever has it is connected – also after an IP change.</translation>
    </message>
    <message>
        <source>Eine App meldet „Passwort stimmt nicht“ – dort oder hier neu eintragen.</source>
        <translation>An app reports “Wrong password” – enter it again there or here.</translation>
    </message>
    <message>
        <source>Erst das gemeinsame Passwort eintragen – dann verbinden sich die Apps von selbst.</source>
        <translation>Enter the shared password first – then the apps connect by themselves.</translation>
    </message>
    <message>
        <source>Folien, Bauchbinden und Liedtexte für Beamer und Livestream.</source>
        <translation>Slides, lower thirds and lyrics for projector and livestream.</translation>
    </message>
    <message>
        <source>Gespeichert</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>Hilfe:</source>
        <translation>Help:</translation>
    </message>
    <message>
        <source>Holt Setlist, Lieder und Position aus MultiTracks Playback.</source>
        <translation>Fetches the set list, songs and position from MultiTracks Playback.</translation>
    </message>
    <message>
        <source>Hört den Eingang über die Standard-Ausgabe des Computers (Kopfhörer). Aus beim Sitzungsende.</source>
        <translation>Plays the input on the computer’s default output (headphones). Off when the session ends.</translation>
    </message>
    <message>
        <source>In allen Kelvane-Apps dasselbe Passwort eintragen. Es bleibt im Schlüsselbund (Secret Service) dieses Computers.</source>
        <translation>Enter the same password in all Kelvane apps. It stays in this computer’s keyring (Secret Service).</translation>
    </message>
    <message>
        <source>In allen verbundenen Apps dasselbe Passwort eintragen. Es bleibt im Schlüsselbund (Secret Service) dieses Computers.</source>
        <translation>Enter the same password in all connected apps. It stays in this computer’s keyring (Secret Service).</translation>
    </message>
    <message>
        <source>In drei Minuten ist alles eingerichtet.</source>
        <translation>Everything is set up in three minutes.</translation>
    </message>
    <message>
        <source>Kein Netzwerk – Kabel oder WLAN prüfen.</source>
        <translation>No network – check the cable or Wi-Fi.</translation>
    </message>
    <message>
        <source>Keine Datei gewählt</source>
        <translation>No file chosen</translation>
    </message>
    <message>
        <source>Keine gewählt</source>
        <translation>None chosen</translation>
    </message>
    <message>
        <source>Licht und Bühnenbild passend zum Ablauf.</source>
        <translation>Light and stage picture to match the running order.</translation>
    </message>
    <message>
        <source>Mikrofon und Lautsprecher: Rückkopplung möglich. Kopfhörer benutzen oder leiser stellen.</source>
        <translation>Microphone and loudspeaker: feedback possible. Use headphones or turn it down.</translation>
    </message>
    <message>
        <source>NDI-Quelle</source>
        <translation>NDI source</translation>
    </message>
    <message>
        <source>Nicht über Lautsprecher im Raum mit offenem Predigt-Mikrofon ausgeben – es kommt zu Rückkopplung.</source>
        <translation>Do not play through loudspeakers in the room with the sermon microphone open – it causes feedback.</translation>
    </message>
    <message>
        <source>Noch keine Quelle gefunden.</source>
        <translation>No source found yet.</translation>
    </message>
    <message>
        <source>Noch nicht eingerichtet</source>
        <translation>Not set up yet</translation>
    </message>
    <message>
        <source>Passwort stimmt nicht</source>
        <translation>Wrong password</translation>
    </message>
    <message>
        <source>Replay-Datei</source>
        <translation>Replay file</translation>
    </message>
    <message>
        <source>Rückkopplung vermeiden</source>
        <translation>Avoid Feedback</translation>
    </message>
    <message>
        <source>Sample für die Sprecherkarte: 1–3 Minuten, nur diese Person</source>
        <translation>Sample for the speaker card: 1–3 minutes, this person only</translation>
    </message>
    <message>
        <source>Schlüssel:</source>
        <translation>Key:</translation>
    </message>
    <message>
        <source>Server ist aus – die Apps werden gesucht, sobald er läuft.</source>
        <translation>The server is off – the apps are searched for once it runs.</translation>
    </message>
    <message>
        <source>Signal liegt an.</source>
        <translation>Signal present.</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>Standard-Eingang</source>
        <translation>Default input</translation>
    </message>
    <message>
        <source>Standardausgabe verwenden</source>
        <translation>Use Default Output</translation>
    </message>
    <message>
        <source>Suche im Netz …</source>
        <translation>Searching the network …</translation>
    </message>
    <message>
        <source>Token „Alles“</source>
        <translation>“Everything” token</translation>
    </message>
    <message>
        <source>Trotzdem ausgeben</source>
        <translation>Play Anyway</translation>
    </message>
    <message>
        <source>Uhrzeit der Computer weicht ab (mehr als 1 Minute)</source>
        <translation>The computers’ clocks differ (more than 1 minute)</translation>
    </message>
    <message>
        <source>eine App meldet „Passwort stimmt nicht“</source>
        <translation>an app reports “Wrong password”</translation>
    </message>
    <message>
        <source>eingetragen – zum Ändern neu eingeben</source>
        <translation>entered – enter again to change</translation>
    </message>
    <message>
        <source>eingetragen</source>
        <translation>entered</translation>
    </message>
    <message>
        <source>fehlt</source>
        <translation>missing</translation>
    </message>
    <message>
        <source>für Claude Desktop, ohne API-Schlüssel</source>
        <translation>for Claude Desktop, without an API key</translation>
    </message>
    <message>
        <source>hinterlegt</source>
        <translation>stored</translation>
    </message>
    <message>
        <source>keine Adresse</source>
        <translation>no address</translation>
    </message>
    <message>
        <source>mindestens 6 Zeichen</source>
        <translation>at least 6 characters</translation>
    </message>
    <message>
        <source>nicht erreichbar</source>
        <translation>not reachable</translation>
    </message>
    <message>
        <source>nicht gefunden</source>
        <translation>not found</translation>
    </message>
    <message>
        <source>nicht verfügbar</source>
        <translation>not available</translation>
    </message>
    <message>
        <source>noch keine – später erneut prüfen</source>
        <translation>none yet – check again later</translation>
    </message>
    <message>
        <source>noch nicht eingetragen</source>
        <translation>not entered yet</translation>
    </message>
    <message>
        <source>unbekannter Dienst</source>
        <translation>unknown service</translation>
    </message>
    <message>
        <source>verbunden</source>
        <translation>connected</translation>
    </message>
    <message>
        <source>Ältere Version ohne Kopplung – bitte aktualisieren</source>
        <translation>Older version without coupling – please update</translation>
    </message>
    <message>
        <source>Name im Netz</source>
        <translation>Name on the network</translation>
    </message>
    <message>
        <source>Systemstimme</source>
        <translation>System voice</translation>
    </message>
    <message>
        <source>Systemstimme (automatisch, gewählte fehlt)</source>
        <translation>System voice (automatic, the chosen one is missing)</translation>
    </message>
    <message>
        <source>Aus</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Gerät fehlt</source>
        <translation>Device missing</translation>
    </message>
    <message>
        <source>Wartet auf die Sitzung</source>
        <translation>Waiting for the session</translation>
    </message>
    <message>
        <source>läuft</source>
        <translation>running</translation>
    </message>
    <message>
        <source>wartet auf Sitzung</source>
        <translation>waiting for the session</translation>
    </message>
    <message>
        <source>kein Gerät gewählt</source>
        <translation>no device chosen</translation>
    </message>
    <message>
        <source>Stimme startet …</source>
        <translation>Voice starting …</translation>
    </message>
    <message>
        <source>Zeitüberschreitung</source>
        <translation>Timed out</translation>
    </message>
    <message>
        <source>Port belegt</source>
        <translation>Port in use</translation>
    </message>
    <message>
        <source>Port belegt (läuft schon eine andere Instanz?)</source>
        <translation>Port in use (is another instance running already?)</translation>
    </message>
    <message>
        <source>keine Berechtigung für diesen Port</source>
        <translation>no permission for this port</translation>
    </message>
    <message>
        <source>unbekanntes Gerät</source>
        <translation>unknown device</translation>
    </message>
    <message>
        <source>keine Quelle gewählt</source>
        <translation>no source chosen</translation>
    </message>
    <message>
        <source>Replay: keine Datei gewählt</source>
        <translation>Replay: no file chosen</translation>
    </message>
    <message>
        <source>1 Karte</source>
        <translation>1 card</translation>
    </message>
    <message>
        <source>Gerät: %1 · Kanal %2</source>
        <translation>Device: %1 · channel %2</translation>
    </message>
    <message>
        <source>NDI: %1 · Kanal %2</source>
        <translation>NDI: %1 · channel %2</translation>
    </message>
    <message>
        <source>KI-Stimme %1</source>
        <translation>AI voice %1</translation>
    </message>
    <message>
        <source>Systemstimme %1</source>
        <translation>System voice %1</translation>
    </message>
    <message>
        <source>Zeitüberschreitung nach %1 s</source>
        <translation>Timed out after %1 s</translation>
    </message>
    <message>
        <source>Sprachmodell für %1 fehlt: ggml-%2.bin in %3 ablegen</source>
        <translation>Speech model for %1 missing: put ggml-%2.bin into %3</translation>
    </message>
    <message>
        <source>Port %1: %2</source>
        <translation>Port %1: %2</translation>
    </message>
    <message>
        <source>Gerät fehlt: %1</source>
        <translation>Device missing: %1</translation>
    </message>
    <message>
        <source>Gerät nicht startbar: %1</source>
        <translation>Device does not start: %1</translation>
    </message>
    <message>
        <source>Sprache pausiert: %1</source>
        <translation>Language paused: %1</translation>
    </message>
    <message>
        <source>Dort ist ein anderes eingetragen – in allen Apps gleich eintragen.</source>
        <translation>Another one is entered there – enter the same in all apps.</translation>
    </message>
    <message>
        <source>Uhrzeit der Computer weicht ab (mehr als 1 Minute).</source>
        <translation>The computers’ clocks differ (by more than 1 minute).</translation>
    </message>
    <message>
        <source>Oder die Uhrzeit der Computer weicht ab (mehr als 1 Minute).</source>
        <translation>Or the computers’ clocks differ (by more than 1 minute).</translation>
    </message>
    <message>
        <source>Sprachmodell</source>
        <translation>Speech model</translation>
    </message>
    <message>
        <source>Whisper-Modell</source>
        <translation>Whisper model</translation>
    </message>
    <message>
        <source>vom Hugging-Face-Hub</source>
        <translation>from the Hugging Face hub</translation>
    </message>
    <message>
        <source>Herunterladen</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Erkennt die Predigt auf diesem Computer. Geladen wird erst auf „Herunterladen“; das laufende Modell bleibt, bis das neue fertig ist, und das neue gilt ab dem nächsten Start des Zuhörens.</source>
        <translation>Recognises the sermon on this computer. Nothing is downloaded before “Download”; the model in use stays until the new one is complete, and the new one applies from the next start of listening.</translation>
    </message>
    <message>
        <source>tiny (75 MB, schnell, ungenauer)</source>
        <translation>tiny (75 MB, fast, less accurate)</translation>
    </message>
    <message>
        <source>base-q8_0 (80 MB, Standard)</source>
        <translation>base-q8_0 (80 MB, standard)</translation>
    </message>
    <message>
        <source>base (142 MB, gleich genau, langsamer)</source>
        <translation>base (142 MB, as accurate, slower)</translation>
    </message>
    <message>
        <source>small (466 MB, genauer, braucht mehr Rechenzeit)</source>
        <translation>small (466 MB, more accurate, needs more computing time)</translation>
    </message>
    <message>
        <source>Sprachmodell %1 wird geladen: %2 %</source>
        <translation>Speech model %1 downloading: %2 %</translation>
    </message>
    <message>
        <source>Sprachmodell %1 installiert, gilt ab dem nächsten Start des Zuhörens</source>
        <translation>Speech model %1 installed, applies from the next start of listening</translation>
    </message>
    <message>
        <source>Sprachen heute</source>
        <translation>Today's languages</translation>
    </message>
    <message>
        <source>%1 von %2 Sprachen angeboten</source>
        <translation>%1 of %2 languages offered</translation>
    </message>
    <message>
        <source>Angebotene Sprachen wählen die Handys; übersetzt wird eine, sobald ein Handy sie liest.</source>
        <translation>Phones choose among the offered languages; one is translated as soon as a phone reads it.</translation>
    </message>
    <message>
        <source>Download von Sprachmodell %1 abgebrochen bei %2 %; „Fortsetzen“ lädt den Rest</source>
        <translation>Download of speech model %1 cancelled at %2 %; “Resume” fetches the rest</translation>
    </message>
    <message>
        <source>Download von Sprachmodell %1 wurde unterbrochen; „Fortsetzen“ lädt den Rest</source>
        <translation>Download of speech model %1 was interrupted; “Resume” fetches the rest</translation>
    </message>
    <message>
        <source>noch etwa %1 s</source>
        <translation>about %1 s left</translation>
    </message>
    <message>
        <source>noch etwa %1 min</source>
        <translation>about %1 min left</translation>
    </message>
    <message>
        <source>Fortsetzen</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>Live – seit %1 s kein Signal</source>
        <translation>Live – no signal for %1 s</translation>
    </message>
    <message>
        <source>Noch kein Signal am Eingang.</source>
        <translation>No signal at the input yet.</translation>
    </message>
    <message>
        <source>%1 hört dieser Computer erst mit einem Whisper-Modell: unten unter „Sprachmodell“ herunterladen.</source>
        <translation>This computer hears %1 only with a Whisper model: download one below under “Speech model”.</translation>
    </message>
    <message>
        <source>Kein Sprachmodell für %1: auf der Seite „Eingang“ unter „Sprachmodell“ herunterladen</source>
        <translation>No speech model for %1: download one on the “Input” page under “Speech model”</translation>
    </message>
    <message>
        <source>Zum Sprachmodell</source>
        <translation>Go to the speech model</translation>
    </message>
    <message>
        <source>Standardstimme</source>
        <translation>Default voice</translation>
    </message>
    <message>
        <source>übersetzt auf diesem Computer</source>
        <translation>translated on this computer</translation>
    </message>
    <message>
        <source>übersetzt von %1</source>
        <translation>translated by %1</translation>
    </message>
    <message>
        <source>ohne Netz: bereit</source>
        <translation>offline: ready</translation>
    </message>
    <message>
        <source>ohne Netz: Modell laden</source>
        <translation>offline: download the model</translation>
    </message>
    <message>
        <source>ohne Netz: nicht möglich</source>
        <translation>offline: not possible</translation>
    </message>
    <message>
        <source>In der Demo gibt es keine Aufnahme.</source>
        <translation>The demo has no recording.</translation>
    </message>
    <message>
        <source>vor %1 s</source>
        <translation>%1 s ago</translation>
    </message>
    <message>
        <source>vor %1 min</source>
        <translation>%1 min ago</translation>
    </message>
    <message>
        <source>vor %1 h</source>
        <translation>%1 h ago</translation>
    </message>
    <message>
        <source>Stimme → %1</source>
        <translation>Voice → %1</translation>
    </message>
    <message>
        <source>Stimme → weiblich</source>
        <translation>Voice → female</translation>
    </message>
    <message>
        <source>Stimme → männlich</source>
        <translation>Voice → male</translation>
    </message>
    <message>
        <source>Stimme → unklar</source>
        <translation>Voice → unclear</translation>
    </message>
    <message>
        <source>Originalton</source>
        <translation>Original sound</translation>
    </message>
    <message>
        <source>angemeldet · Plattform nicht erreichbar</source>
        <translation>signed in · platform not reachable</translation>
    </message>
    <message>
        <source>Kelvane Live läuft schon mit diesem Datenordner. Sein Fenster ist jetzt vorn.</source>
        <translation>Kelvane Live is already running with this data folder. Its window is now in front.</translation>
    </message>
    <message>
        <source>Kelvane Live läuft schon mit diesem Datenordner.</source>
        <translation>Kelvane Live is already running with this data folder.</translation>
    </message>
    <message>
        <source>Sprachmodell %1 wird geladen: %2 % von %3 MB</source>
        <translation>Speech model %1 downloading: %2 % of %3 MB</translation>
    </message>
    <message>
        <source>Ausgabe: %1</source>
        <translation>Output: %1</translation>
    </message>
</context>
</TS>
