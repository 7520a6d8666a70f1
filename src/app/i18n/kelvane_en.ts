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
        <source>Beenden</source>
        <translation>Quit</translation>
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
        <source>⌘Z nimmt nur die Zuweisung zurück – die geklonte Stimme bleibt, bis du sie unten löschst.</source>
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
        <source>Die App empfängt das Bild per NDI, unabhängig vom Ton-Eingang. Erwartet der Text einen Wechsel (Ankündigung, Bauchbinde, Gast spricht) oder sieht die App ein neues Gesicht, ist sie „scharf“: alle 0,2 s geht ein kleines Bild an die KI-Bildanalyse. Drei von vier Bildern „andere Person, Mikro am Mund“ schalten die Stimme ab dem nächsten Satz um. Sonst ist sie „ruhig“ und beobachtet nur am Mac, das kostet nichts. Bilder werden nie gespeichert. ⌘Z nimmt eine Änderung hier zurück.</source>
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
        <source>Ist die Bildquelle ein Multiview (mehrere Kameras in einem Bild), hier die Kachel mit der Nahaufnahme am Mikrofon wählen: Raster wählen und die Kachel anklicken, oder ein Rechteck frei aufziehen und an den Griffen ändern (Seitenverhältnis frei). Die Werte sind Prozent der Quelle – ändert sich deren Auflösung, bleibt der Ausschnitt an seiner Stelle. Die KI bekommt 512 px breite Bilder aus dem Ausschnitt; unter 256 px Breite in der Quelle wird es zu ungenau. Die Vorschau holt nur ein Bild je halbe Sekunde, solange diese Seite offen ist, und speichert nichts. ⌘Z nimmt eine Änderung zurück.</source>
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
        <source>Modus, Bildabstand, Kostengrenze und Auslöser: im Admin unter Stimmen.</source>
        <translation>Mode, picture interval, cost limit and triggers: in the admin under Voices.</translation>
    </message>
    <message>
        <source>Erweitert im Admin …</source>
        <translation>Advanced in the admin …</translation>
    </message>
    <message>
        <source>Öffnet Admin › Einstellungen › Stimmen › Sprecher über das Bild</source>
        <translation>Opens Admin › Settings › Voices › Speaker by picture</translation>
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
        <source>NDI fehlt auf diesem Mac</source>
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
        <source>Datei wählen …</source>
        <translation>Choose file …</translation>
    </message>
    <message>
        <source>Dieser Kanal ist schon einer anderen Sprache zugewiesen – beide Sprachen würden sich überlagern.</source>
        <translation>This channel is already assigned to another language – both languages would overlap.</translation>
    </message>
    <message>
        <source>Dieser Mac hört</source>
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
        <source>Läuft dauerhaft, auch ohne Handy – jede Sprache zählt als Hörer („+1 Interface“). Die Standardausgabe des Mac bleibt, wie sie ist.</source>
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
        <source>Schlüssel bleiben im Schlüsselbund dieses Macs und werden nie angezeigt. „Testen“ fragt nur das Konto ab und kostet nichts.</source>
        <translation>Keys stay in this computer's keychain and are never shown. “Test” only asks the account and costs nothing.</translation>
    </message>
    <message>
        <source>Spielt den gewählten Eingang (nach Gain) auf der Standard-Ausgabe des Mac ab.</source>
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
        <source>Was der Prediger spricht. Übersetzt wird in alle angebotenen Sprachen außer dieser. Eine laufende Erkennung startet beim Wechsel neu. Die Predigt erkennt die Spracherkennung auf diesem Computer – andere Predigtsprachen gehen noch nicht.</source>
        <translation>What the preacher speaks. Everything is translated into all offered languages except this one. A running recognition restarts on a change. The speech recognition on this computer hears the sermon – other sermon languages do not work yet.</translation>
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
</context>
</TS>
