"""The words and names of the rename: W translates one German word of a name, N decides a whole name
(concept names, and names where the word rule reads badly), D names folders. rename(name) gives a
name's English form, rename_dir(folder) a folder's. make-maps.py proposes the maps with them."""
W = dict(
abfrage='Query',abfragen='Queries',abgleich='Matcher',ablage='Clipboard',ablauf='RunningOrder',abschnitt='Section',absender='Sender',
adress='Address',adresse='Address',adressen='Addresses',aenderung='Change',aktion='Action',aktionen='Actions',aktualisierung='Refresh',
aktuell='Current',anfrage='Request',anlegen='Create',anmelde='SignIn',anmelden='SignIn',anmeldung='SignIn',ansicht='View',ansichten='Views',
antwort='Answer',anzeige='Display',assistent='Assistant',atem='Breath',attrappe='Dummy',attrappen='Dummies',aufgezeichnete='Recorded',
aufgezeichneter='Recorded',aufnahme='Recording',aufruf='Call',ausblenden='Hide',ausgang='Output',aushang='Poster',ausschnitt='Crop',
auswahl='Choice',balken='Bar',begriff='Term',belegt='Taken',bereich='Area',bereiche='Areas',bereit='Ready',beschreiben='Describe',
beschreibungen='Descriptions',bewertung='Score',bibel='Bible',bild='Picture',bilder='Pictures',bruecke='Bridge',datei='File',denk='Reasoning',
dienst='Service',dienste='ServiceKeys',direkt='Direct',durchgang='Pass',echt='Real',eingabe='Input',eingaben='Inputs',eingang='Input',
einlernen='Enrolment',einmal='Once',einrichtung='Setup',einstellungen='Settings',eintraege='Entries',eintrag='Entry',empfaenger='Receiver',
ende='End',entscheidung='Decision',entwurf='Draft',ergebnis='Result',erkenner='Recognizer',erkennung='Detection',erlaubt='Allowed',
erwartung='Expectation',farb='Colour',farbton='Hue',fehler='Error',feld='Field',fenster='Window',fertig='Done',flaeche='Area',fokus='Focus',
folie='Slide',fortlauf='Progress',foto='Photo',fotos='Photos',frage='Question',freigabe='Release',fuss='Footer',gaeste='Guests',
galerie='Gallery',ganz='Whole',gehalten='Held',gelesen='Read',gelesener='Read',geplant='Planned',geplanter='Planned',gesetzt='Set',
gesicht='Face',gespeichert='Saved',gezeigt='Shown',gliederung='Outline',glossar='Glossary',gottesdienst='Service',griff='Handle',
groesse='Size',grund='Reason',gruppe='Group',gruppen='Groups',haar='Hair',heute='Today',hilfe='Help',hinweis='Hint',hinweise='Hints',
hoerer='Listener',hoerprobe='Preview',kachel='Tile',kandidat='Candidate',kandidaten='Candidates',kapitel='Chapter',karte='Card',karten='Cards',
kennzahlen='Figures',klar='Clear',klon='Clone',knopf='Button',kontext='Context',konto='Account',kopf='Head',kopfzeilen='HeaderLines',
kopplung='Coupling',leere='Empty',leinwand='Screen',leiste='Strip',lesen='Read',leser='Reader',lesung='Reading',letzter='Last',lied='Song',
linie='Line',liste='List',liturgie='Liturgy',logik='Logic',manuell='Manual',marke='Brand',markenbild='BrandImage',meldung='Notice',
merker='Marker',merkmal='Feature',messer='Meter',mitlesen='ReadAlong',modell='Model',modus='Mode',muster='Pattern',nachricht='Message',
nachrichten='Messages',netz='Net',nicht='Not',normalisiert='Normalised',ohne='Without',optionen='Options',passwort='Password',pegel='Level',
plaetze='Seats',plattform='Platform',predigt='Sermon',preis='Price',produkt='Product',prozent='Percent',pruefer='Checker',pruefung='Check',
punkt='Point',quelle='Source',rahmen='Frame',rechteck='Rect',regel='Rule',regeln='Rules',regie='Director',registrierung='Registration',
regler='Control',routen='Routes',rueckfall='Fallback',rueckruf='Callback',satz='Sentence',schaubild='Chart',schluessel='Key',
schluesselbund='Keychain',schmal='Narrow',schreiben='Write',schritt='Step',segmente='Segments',seite='Page',seiten='Page',setz='Set',
signale='Signals',sitzung='Session',speicher='Store',sperre='Lock',spieler='Player',splitter='Splitter',sprach='Language',sprache='Language',
sprachen='Languages',sprecher='Speaker',sprecherkarten='SpeakerCards',stand='State',stelle='Place',steuerung='Control',stimme='Voice',
stimmen='Voices',stufe='Stage',suche='Search',suchfeld='SearchField',szene='Scene',takt='Pacer',technik='Technician',teil='Part',termin='Event',
testbild='TestPattern',texte='Texts',titel='Title',ton='Audio',treffer='Hit',uebergabe='Handover',uebernahme='Takeover',uebernommen='Adopted',
uhr='Clock',uhrzeit='TimeOfDay',umgebung='Environment',unbekannt='Unknown',unterschied='Difference',urteil='Verdict',verbindung='Connection',
verbindungen='Connections',verbundene='Connected',verlauf='History',vorausschau='Lookahead',vorschau='Preview',vorschlag='Suggestion',
waechter='Guard',waehlen='Choose',wahl='Choice',wann='When',warnung='Warning',warnungen='Warnings',warten='Wait',wartend='Waiting',
wartender='Waiting',wechsel='Switch',weg='Path',wert='Value',woerter='Words',zaehler='Counter',zeichnung='Drawing',zeile='Row',zeitplan='Schedule',
zelle='Cell',zentrale='Hub',ziel='Target',zufall='Randomness',zug='Move',zugang='Access',zuordnung='Match',zustand='Condition',
art='Kind',schritte='Steps',rig='Rig',sprecherkarte='SpeakerCard',kanzelfunk='Kanzelfunk',
)
# whole-name decisions (concept names); applied before the word rule
N = dict(
AppleTranslator='OnDeviceTranslator', ProvisionalAppleTranslator='ProvisionalOnDeviceTranslator',
OnDeviceTranslation='SharedOnDeviceTranslator', AppleTranslatorTest='OnDeviceTranslatorTest',
AppleSpeechRecognizer='OnDeviceRecognizer', AppleSpeechRecognizerTest='OnDeviceRecognizerTest',
LegacyAppleSpeechRecognizer='UtteranceRecognizer', LegacyAppleSpeechRecognizerTest='UtteranceRecognizerTest',
AppleSynthesizer='EspeakSynthesizer', AppleSynthesizerTest='EspeakSynthesizerTest',
MacVoiceSynthesizer='NeuralVoiceSynthesizer', MacVoiceSynthesizerTest='NeuralVoiceSynthesizerTest', MacVoices='NeuralVoices',
InstalledAppleVoice='InstalledSystemVoice', InstalledAppleVoiceTest='InstalledSystemVoiceTest', AppleTempo='SystemVoiceTempo', AppleTempoTest='SystemVoiceTempoTest',
MacTiming='NeuralVoiceTiming',
SessionStore='LoginStore', SessionStorePtr='LoginStorePtr', SessionStoreTest='LoginStoreTest',
SessionRecorder='ServiceRecorder', SessionRecorderOptions='ServiceRecorderOptions', SessionFolderRecorder='ServiceFolderRecorder', SessionLog='RecordingLog',
KontoSitzung='LiveSessionPort', KontoSitzungPtr='LiveSessionPortPtr', KontoSitzungAdapter='LiveSessionPortAdapter', FakeKontoSitzung='FakeLiveSessionPort',
Dienste='ServiceKeys', DiensteRoutes='ServiceKeyRoutes', DiensteTest='ServiceKeysTest', DiensteRoutesTest='ServiceKeyRoutesTest',
Ablauf='RunningOrder', ablauf='running_order',
Zentrale='CouplingHub', ZentralePtr='CouplingHubPtr', ZentraleEinstellungen='CouplingHubSettings', ZentraleEingabeFehler='CouplingHubInputError',
KontoModell='AccountModel', PlattformModell='PlatformModel',
Produkt='Edition', ProduktTest='EditionTest',
RegieClient='CueDirectorClient', RegieClientPtr='CueDirectorClientPtr', ClaudeRegie='ClaudeCueDirector', ClaudeRegieTest='ClaudeCueDirectorTest',
RegieTakt='CueDirectorPacer', RegieSignale='ReadingAnnouncements', RegiePlan='CueDirectorPlan', RegiePrompt='CueDirectorPrompt',
RegieRequest='CueDirectorRequest', RegieCost='CueDirectorCost', RegieRequestLog='CueDirectorRequestLog', RegieRequestLogPtr='CueDirectorRequestLogPtr',
RegieSchritt='CueDirectorStep', RegieAusblenden='CueDirectorHide', FakeRegie='FakeCueDirector', HeldRegie='HeldCueDirector',
RegieRoutes='VoiceDirectorRoutes', RegieTest='VoiceDirectorRoutesTest', RegieServer='VoiceDirectorServer',
SystemHinweise='Failures', VideoSprecherAttrappe='VideoSpeakerDummy', OhneZufall='FixedRandomness',
TorModus='GateMode', TempoRegler='TempoSetting', UiMuster='UiPattern', UiMusterRegel='UiPatternRule',
BildPage='VideoSpeakerPage', bild='videospeaker', speakerpicture='videospeaker', BildSeiteSzene='VideoSpeakerPageScene',
sprecherkarten='speakercards', konto='account', verbindungen='connections', plattform='platform', gottesdienst='service',
)
W.update(kopplungs='Coupling',verbindungs='Connection',stimm='Voice',sprach='Language',kontos='Account')
import re
def toks(n):
    s=re.sub(r'([a-z0-9])([A-Z])',r'\1 \2',n); s=re.sub(r'([A-Z]+)([A-Z][a-z])',r'\1 \2',s)
    out=[]
    for t in s.split(' '):
        parts=re.split(r'([_\-])',t); out+= [p for p in parts if p]
    return out
NT=sorted(((toks(k),v) for k,v in N.items()), key=lambda kv:-len(kv[0]))
def cap(w): return w[:1].upper()+w[1:]
def rename(n):
    if n in N: return N[n]
    t=toks(n); out=[]; i=0
    while i<len(t):
        for kt,v in NT:
            if len(kt)>1 or True:
                if t[i:i+len(kt)]==kt and not (len(kt)==1 and kt[0][0].islower()):
                    out.append(v if (i>0 or t[i][0].isupper()) else v[0].lower()+v[1:]); i+=len(kt); break
        else:
            w=t[i]; tr=W.get(w.lower())
            if tr and w.lower()!='dir':
                if w.isupper() and len(w) > 1: out.append(tr.upper())
                elif w[0].isupper(): out.append(tr)
                else: out.append(tr[0].lower()+tr[1:] if i==0 else tr)
            else: out.append(w)
            i+=1
    r=''.join(out)
    return r
def rename_dir(n):
    if n in N: return N[n]
    return '_'.join(rename(p).lower() if p else p for p in n.split('_'))
N.update(Predigtsprache='SourceLanguage', predigtsprache='sourceLanguage', setPredigtsprache='chooseSourceLanguage', predigtsprachen='sourceLanguages',
 SystemHinweise='SystemHints', systemHinweise='systemHints', failures='systemHints', Sprecherkarten='SpeakerCards',
 KontoStand='AccountState', KontoZustand='AccountPhase', PlattformZustand='PlatformPhase', Zustand='Phase', KelvaneVerbindungsZustand='KelvaneConnectionPhase',
 Sprache='Language', Sprachen='Languages', Sitzung='Session')
N.update(SessionLogTest='RecordingLogTest', SessionFolderRecorderTest='ServiceFolderRecorderTest', SessionRecorderTest='ServiceRecorderTest',
 VideoVorschauBild='VideoPreviewFrame', EingangTap='InputTap', KontoServer='AccountRoutesServer', KontoRig='AccountModelRig',
 VerlaufBereiche='HistoryAreas', Lesen='Read', Gelesen='WasRead', Geplant='Planned', Geplanter='PlannedOne', OnDeviceTranslationTest='SharedOnDeviceTranslatorTest')
N.update(KontoDienste='AccountServices', KontoDiensteOptionen='AccountServicesOptions', AttrappenGalerie='DummyGallery', KontoServer='AccountSpeakerServer')
W.update(baum='Tree',dok='Doc',quell='Source',paar='Pair',puffer='Buffer',im='In',mit='With',fall='Case')
N.update(PasswortImSpeicher='PasswordInMemory', PegelTaktSzene='LevelTickScene', QRSeitenSzeneMitAblage='QRPageSceneWithClipboard', KopplungGelesenerBody='CouplingReadBody')
D = {k: N.pop(k) for k in ['ablauf','bild','speakerpicture','sprecherkarten','konto','verbindungen','plattform','gottesdienst']}
def rename_dir(n):
    if n in D: return D[n]
    return '_'.join(rename(p).lower() if p else p for p in n.split('_'))
N.update(KartenAntwort='SpeakerCardsAnswer', KartenBench='SpeakerCardsBench', KartenUmgebung='SpeakerCardsEnvironment', KarteInfo='SpeakerCardInfo',
 KartenSeiteBench='SpeakerCardsPageBench', KartenPage='SpeakerCardsPage', AbgleichBewertung='ScreenMatchScore', AbgleichWoerter='ScreenMatchWords',
 SchluesselbundEinmalLeser='KeychainOneShotReader', SchluesselbundEinmalLeserTest='KeychainOneShotReaderTest', kartenAntwortLesen='readSpeakerCardsAnswer')
_rename_base = rename
def rename(n):
    for suf in ('Test','Tests','Bench','Fixture','Scene'):
        if n.endswith(suf) and n[:-len(suf)] in N: return N[n[:-len(suf)]]+suf
    return _rename_base(n)
N.update(RegieRoutes='ControlRoomRoutes', RegieTest='ControlRoomRoutesTest', RegieServer='ControlRoomServer', Regie='ControlRoom', addRegieRoutes='addControlRoomRoutes')
N.update(CuePlannerRegie='CuePlannerCueDirector')
# identifier words (members, locals, QML properties): first pass over the most used ones
W.update(dict(
farbe='Colour',neu='New',jetzt='Now',vers='Verse',setzen='Set',sicherheit='Confidence',laeuft='Running',daten='Data',breite='Width',
pfad='Path',aus='Off',ansage='Announcement',zeigen='Show',aktiv='Active',zeilen='Rows',teile='Parts',zeit='Time',starten='Start',
geschlecht='Gender',ist='Is',fragen='Ask',von='From',bis='Until',pruefen='Check',beenden='End',loeschen='Delete',gesichter='Faces',
anzahl='Count',strang='Strand',pausiert='Paused',objekt='Object',oeffnen='Open',vorher='Before',geraet='Device',grenze='Limit',
zahl='Number',hoehe='Height',gnade='Grace',speichern='Save',lokal='Local',sicher='Sure',gewaehlt='Chosen',lese='Read',alle='All',
arbeitet='Working',antworten='Answers',naechste='Next',aendern='Change',gemeinde='Congregation',seit='Since',vorahnung='Hunch',
verbunden='Connected',sichtbar='Visible',angemeldet='SignedIn',abbrechen='Cancel',fuer='For',extern='External',stoppen='Stop',
gast='Guest',nach='After',kacheln='Tiles',hinzu='Add',fehlt='Missing',offen='Open',vor='Before',laufen='Run',abgelehnt='Refused',
gleich='Same',druck='Print',klonen='Clone',falsch='Wrong',nur='Only',lieder='Songs',typ='Type',anwenden='Apply',dokument='Document',
aktualisieren='Refresh',namen='Names',abstand='Gap',notizen='Notes',lauf='Run',spalte='Column',akzent='Accent',zuhoerer='Listeners',
dauer='Duration',versatz='Offset',blatt='Sheet',nummer='Number',sekunden='Seconds',begriffe='Terms',untertitel='Subtitles',
schliessen='Close',abgelaufen='Expired',verlaengern='Extend',hoerbare='Audible',marken='Brands',einverstanden='Agreed',
platzhalter='Placeholder',besucher='Visitors',rueckgaengig='Undo',stellen='Places',abgemeldet='SignedOut',zusatz='Extra',passt='Fits',
signatur='Signature',eigene='Own',wlan='Wifi',kosten='Costs',quellen='Sources',vorhanden='Present',senden='Send',prueft='Checks',
reihe='Row',analyse='Analysis',voll='Full',zeichnen='Draw',geheimnis='Secret',weiter='Next',neue='New',wiederholen='Repeat',
testen='Test',beschleunigen='SpeedUp',getrennt='Disconnected',gefunden='Found',saetze='Sentences',gesehen='Seen',felder='Fields',
aufrufe='Calls',methode='Method',automatisch='Automatic',dolmetscher='Interpreter',gueltig='Valid',letzte='Last',kein='No',
ziele='Targets',spalten='Columns',denker='Thinker',geprueft='Checked',geaendert='Changed',zeichen='Characters',netzwerk='Network',
signiert='Signed',gruende='Reasons',anteil='Share',bloecke='Blocks',abmelden='SignOut',arten='Kinds',schnittstellen='Interfaces',
kopieren='Copy',minuten='Minutes',trennen='Disconnect',aussprache='Pronunciation',nachher='After',kaputt='Broken',
schnittstelle='Interface',scharf='Sharp',beschreibung='Description',liest='Reads',andere='Other',neustart='Restart',auf='On',
fuerbitten='Intercessions',mensch='Human',fuellung='Fill',uebersetzungen='Translations',willkommen='Welcome',holen='Fetch',
inhalt='Content',aktiver='Active',rechts='Right',gestartet='Started',bestaetigen='Confirm',empfangen='Received',pruefe='Check',
eigener='Own',gebet='Prayer',pfade='Paths',massstab='Scale',ungueltig='Invalid',rolle='Role',wird='Becomes',gesang='Singing',
mund='Mouth',faelle='Cases',erste='First',verbinden='Connect',deutsch='German',keine='No',mehr='More',bearbeiten='Edit',menue='Menu',
eigen='Own',wer='Who',initiale='Initials',runde='Round',beobachten='Watch',unter='Below',gewollt='Wanted',umschalten='Toggle',
zuletzt='Last',schluss='End',vorbei='Over',aktuelle='Current',als='As',geraete='Devices',spitze='Peak',erweitert='Advanced',
mitte='Middle',moeglich='Possible',gemeldet='Reported',ruhe='Rest',abgeschnitten='Cut',anfang='Start',zahlen='Numbers',
schleife='Loop',soll='Should',gesperrt='Locked',funde='Finds',druckbar='Printable',begonnen='Begun',abholen='Collect',kreis='Circle',
ueberschrift='Heading',widerrufen='Revoke',zellen='Cells',betont='Stressed',notiz='Note',faellig='Due',geladen='Loaded',
kanaele='Channels',erreichbar='Reachable',danach='Then',erreicht='Reached',leeren='Clear',entfernen='Remove',aktive='Active',
anders='Different',kommt='Comes',wunsch='Wish',kanal='Channel',laenge='Length',ordner='Folder',anhaengen='Append',drucken='Print',
binaer='Binary',anlass='Occasion',zwei='Two',vorlagen='Templates',nachschlagen='LookUp',laufend='Running',rede='Speech',
beweis='Proof',angezeigt='Shown',geheim='Secret',manuelle='Manual',schrift='Font',gekoppelt='Coupled',histogramm='Histogram',
schnell='Fast',englisch='English',angezeigte='Shown',blockiert='Blocked',bestaetigt='Confirmed',hoerbar='Audible',
aufzeichnen='Record',aenderbar='Changeable',verlaengert='Extended',erledigt='Done',erneut='Again',wache='Watch',
fehlgeschlagen='Failed',erwartet='Expected',verbund='Group',verbindet='Connects',dezimal='Decimal',linien='Lines',tonart='Key',
nachlesen='ReadBack',gesamt='Total',bei='At',beginn='Start',folgen='Follow',hoeren='Listen',merken='Remember',versuche='Attempts',
verwerfen='Discard',zugaenge='Accesses',nein='No',roh='Raw',waehler='Chooser',frist='Deadline',warte='Wait',anschliessen='Connect',
kurz='Short',haut='Skin',eigenes='Own',rechtzeitig='InTime',letztes='Last',ruhig='Quiet',immer='Always',segen='Blessing',
sendend='Sending',kann='Can',ausgeblendet='Hidden',versuch='Attempt',einfach='Simple',getrimmt='Trimmed',verfuegbar='Available',
sucht='Searches',suchen='Search',zusammenfassung='Summary',ergebnisse='Results',gehen='Go',freigeben='Release',
einblendung='Overlay',vorstellung='Introduction',typen='Types',ausnehmen='Exclude',spielen='Play',meldungen='Notices',sehen='See',
abschliessen='Finish',drei='Three',aufloesen='Resolve',schleifen='Loops',sichtbare='Visible',nummern='Numbers',ausfuehren='Run',
gruen='Green',sendung='Broadcast',tarif='Tier',ablehnen='Refuse',kopiert='Copied',hier='Here',installiert='Installed',melden='Report',
nahaufnahme='CloseUp',platz='Seat',wartet='Waits',modelle='Models',zuegig='Brisk',nenner='Denominator',eingeschaltet='On',
rampe='Ramp',zurueck='Back',stopp='Stop',mehrere='Several',automatik='Auto',zuruecksetzen='Reset',latenz='Latency',werte='Values',
gelb='Yellow',uebernehmen='Adopt',worte='Words',zweck='Purpose',farben='Colours',kleidung='Clothing',maler='Painter',papier='Paper',
nichts='Nothing',wort='Word',dauernd='Constant',verarbeiten='Process',beendet='Ended',ueberschriften='Headings',rohdaten='RawData',
zeiger='Pointer',gesagt='Said',sende='Send',lokalisiert='Localised',schwelle='Threshold',anbinden='Bind',beobachter='Observer',
speichert='Saves',abendmahl='Communion',bedienen='Operate',geheimnisse='Secrets',punkten='Points',erwarteter='Expected',
zielsprachen='TargetLanguages',ziffern='Digits',bezeichnung='Label',zitat='Quote',wiederholt='Repeated',signierte='Signed',
koepfe='Heads',gib='Give',anmeldungen='SignIns',geoeffnet='Opened',gerade='Just',gehoert='Heard',tiefe='Depth',sicht='View',
uebersetzung='Translation',uebersetzer='Translator',beschaeftigt='Busy',modi='Modes',
))
W.update(dict(
anfragen='Requests',sei='Be',euch='You',innen='Inner',gesendet='Sent',kodiert='Encoded',denken='Think',negativ='Negative',praefix='Prefix',
tabelle='Table',wahr='True',unerreichbar='Unreachable',gemacht='Made',ausdruck='Expression',gedrueckt='Pressed',installieren='Install',
personen='People',davor='Before',pausieren='Pause',wenn='If',zeige='Show',sortiert='Sorted',unbekannte='Unknown',eins='One',
abgleichen='Match',noetig='Needed',sichtbarkeit='Visibility',dunkel='Dark',verloren='Lost',folge='Sequence',ungeprueft='Unchecked',
pult='Desk',frisch='Fresh',bewegt='Moved',gleiche='Same',aktualisiert='Refreshed',ansagen='Announcements',aufraeumen='CleanUp',
wesentlich='Essential',konstant='Constant',registrieren='Register',faehig='Capable',frei='Free',feste='Fixed',richtung='Direction',
argumente='Arguments',vorrang='Precedence',ladbar='Loadable',geschlechter='Genders',toleranz='Tolerance',konstanter='Constant',
setze='Set',sammlung='Collection',betrag='Amount',gemerkt='Remembered',volle='Full',notieren='Note',toene='Tones',und='And',fett='Bold',
zugewiesen='Assigned',referenz='Reference',namens='Named',gekuerzt='Shortened',ableitungen='Derivations',kirche='Church',runden='Rounds',
programm='Program',hoechstens='AtMost',ablaufen='Expire',abseits='Aside',geloescht='Deleted',licht='Light',loeschbar='Deletable',
wahlen='Choices',planen='Plan',betrieb='Operation',wirksamer='Effective',ordnen='Order',gefiltert='Filtered',ablesen='Read',
geschlechts='Gender',aktuelles='Current',vollstaendig='Complete',gestoppt='Stopped',abruf='Fetch',rueckwaerts='Backwards',
vorahnungen='Hunches',kuenstler='Artist',takte='Bars',fremd='Foreign',gespielt='Played',empfaengt='Receives',melde='Report',
ausgegeben='Emitted',geschrieben='Written',abweisung='Rejection',stueckweise='Piecewise',kreuz='Cross',eher='Rather',beispiel='Example',
steuer='Control',beim='At',gerundet='Rounded',naechster='Next',anderes='Other',versteckt='Hidden',klick='Click',gesuchte='Sought',
beiseite='Aside',erlaubte='Allowed',klone='Clones',hervorheben='Highlight',bearbeitbar='Editable',frau='Woman',neues='New',rund='Round',
ausrichtung='Alignment',masse='Mass',rueckkopplung='Feedback',
))
N.update(PegelTakt='LevelTick')
W.update(zustand='Phase')
N.update(ZustandMarke='PhaseBadge', GruppenFuss='GroupFooter')
N.update(ElevenPreis='ElevenPricing', OnDeviceTranslationStatus='OnDeviceTranslatorStatus')
# the long tail: every word left untranslated in the proposals of the tree of 2026-12-31
W.update(dict(
eingestellt='Configured',finden='Find',primaer='Primary',entschieden='Decided',ziehen='Drag',loslassen='Release',
breitester='Widest',kante='Edge',kanten='Edges',entwuerfe='Drafts',verzoegerung='Delay',enthaelt='Contains',reihenfolge='Order',
auswerten='Evaluate',annehmen='Accept',entsperren='Unlock',abrufen='Fetch',eingebaut='BuiltIn',brauche='Need',mitlese='ReadAlong',
abdeckung='Coverage',inhalts='Content',gemeinsame='Shared',gemeinsam='Shared',fortsetzen='Resume',kanonisch='Canonical',geteilt='Shared',
erster='First',erstes='First',knappe='Brief',dabei='Included',offene='Open',ausgegebene='Issued',gezeichnet='Drawn',binden='Bind',
beschreibe='Describe',festhalten='Hold',warnen='Warn',normalisieren='Normalise',rechner='Calculator',sichtungen='Sightings',
langes='Long',probleme='Problems',ablegen='Store',verwalten='Manage',gefuellt='Filled',einrichten='SetUp',einschalten='SwitchOn',
skala='Scale',beantwortet='Answered',nie='Never',vom='From',gastgeber='Host',indikator='Indicator',punkte='Points',berechnen='Compute',
griffe='Handles',schieben='Slide',ausgaenge='Outputs',zugeklappt='Collapsed',strich='Stroke',predigtsprache='SourceLanguage',
folien='Slides',bereinigt='Cleaned',ausser='Except',rueckstand='Backlog',zusammenfuehren='Merge',versucht='Tried',ganze='Whole',
schliesst='Closes',einreihen='Enqueue',schreibt='Writes',entscheide='Decide',zuordnen='Assign',blick='Look',verworfen='Discarded',
ableiten='Derive',positiv='Positive',salz='Salt',pruefbar='Checkable',staende='States',ruhen='Rest',dateien='Files',hinten='Back',
vorne='Front',vorn='Front',dialoge='Dialogs',aufloesungen='Resolutions',wartezeiten='Waits',anderer='Other',wege='Paths',
einzeln='Single',zehntel='Tenths',veraltet='Stale',selbst='Self',gewechselt='Switched',bekannt='Known',brille='Glasses',
leerzeichen='Space',gelistet='Listed',endgueltig='Permanently',unterwegs='InFlight',britisch='British',ueberlappung='Overlap',
sperrung='Lock',geschafft='Managed',nachbar='Neighbour',anbieten='Offer',gehe='Go',erklaerung='Explanation',waehlbar='Selectable',
ruhend='Idle',ausloeser='Trigger',protokoll='Log',menge='Set',tafel='Board',gesperrter='Blocked',aktivieren='Activate',wieder='Again',
weiterleitung='Forwarding',stueck='Piece',buchstabe='Letter',begruesst='Greeted',trimmen='Trim',erfolge='Successes',beginnen='Begin',
geschlossen='Closed',zweiter='Second',zweite='Second',teste='Test',vergleichs='Comparison',vorahnen='Anticipate',aufgeraeumt='CleanedUp',
abgelehnte='Refused',schief='Skewed',aelteres='Older',durch='Through',schlecht='Bad',medien='Media',eine='One',einer='One',eines='One',
numerus='Number',sammeln='Collect',tausch='Exchange',eingeloest='Redeemed',widerrufene='Revoked',eingelesen='Loaded',umlaute='Umlauts',
voller='Full',versuchs='Attempt',drin='Inside',genau='Exact',halb='Half',unendlich='Infinite',laengster='Longest',glas='Glass',
zusammenfassen='Summarise',stille='Silence',verteilen='Distribute',gewicht='Weight',beginnt='Begins',numerisches='Numeric',
gitter='Grid',lautstaerke='Volume',laengen='Lengths',hintergrund='Background',einsetzen='Insert',irgendwas='Anything',alles='All',
naehe='Near',oben='Up',unten='Down',ecke='Corner',maus='Mouse',hoert='Hears',angeklickt='Clicked',einverstaendnis='Consent',
zustimmung='Consent',spaeter='Later',aufteilung='Split',herkunft='Origin',pflicht='Required',zeilenende='LineEnd',wachhund='Watchdog',
falscher='Wrong',etikett='Label',schlicht='Plain',zusammen='Together',aufbauen='Build',relativ='Relative',qualitaet='Quality',
aufzaehlung='List',klammern='Brackets',passender='Matching',beinahe='Almost',allein='Alone',ferner='Distant',uebersicht='Overview',
ahnen='Anticipate',iterationen='Iterations',gedaechtnis='Memory',uebersetzt='Translated',breit='Wide',freier='Free',fragt='Asks',
ueber='Over',eigenschaften='Properties',registrierungen='Registrations',abbruch='Abort',signieren='Sign',wiederholbar='Repeatable',
getauscht='Swapped',infos='Infos',gefragt='Asked',folgt='Follows',abwarten='Await',sekunde='Second',scrollen='Scroll',malen='Paint',
geschaltet='Switched',entfernbar='Removable',gleiches='Same',doppelt='Twice',bestaetigung='Confirmation',klingt='Sounds',
verwechseln='Confuse',exportiert='Exported',fingerabdruck='Fingerprint',erkannt='Recognised',echte='Real',voreinstellung='Preset',
termine='Events',je='Per',bitte='Please',
))
# whole names where the word rule reads badly
N.update(
gesichterFinden='findFaces', entschiedenT='decidedT', breitesterText='widestText', rueckrufAuswerten='evaluateCallback',
braucheTitel='needsTitle', knappeKarte='briefCard', ersterQuellport='firstSourcePort', vomGastgeber='fromHost',
angezeigteAppsBerechnen='computeShownApps', ohneSprachenVersucht_='triedWithoutLanguages_', plattformGanzeZahlen='platformWholeNumbers',
entscheideKanzelfunk='decideKanzelfunk', verworfenFuer='discardedFor', stimmenVerwalten='manageVoices', fotoDateien='photoFiles',
klonEndgueltigLoeschen='deleteClonePermanently', nichtMehrAnbieten='offerNoMore', rueckfallAktivieren='activateFallback',
wiederVerbinden='reconnect', schliessenBeginnen='beginClose', leinwandZweiterVersuchUnter='screenSecondAttemptBelow',
testeMit='testWith', textWarnungVergleichsWoerter='textWarningComparisonWords', alsAelteresApp='asOlderApp',
rahmenKantenPruefen='checkFrameEdges', irgendwasVerbunden='anythingConnected', griffNaehe='handleProximity',
editorBewegtOben='editorMovedUp', editorBewegtUnten='editorMovedDown', zustimmungZeigen='showConsent', spaeterDa='arrivesLater',
kontoFalscherZugang='accountWrongAccess', liedBeinaheAus='songAlmostOver', alleinHoechstens='aloneAtMost', wiederAhnenNach='anticipateAgainAfter',
wirdUebersetzt='isTranslated', breitRechts='wideRight', rechtsOben='topRight', kartenFreierPort='cardsFreePort',
bilderJeSekunde='picturesPerSecond', aktivGeschaltet='switchedActive', gleichesGeraet='sameDevice', uebersichtSperre='overviewLock',
EinschaltenSwitchesTheOnlineAccessOn='SwitchOnSwitchesTheOnlineAccessOn', NoSavedSourceOffersBitteWaehlen='NoSavedSourceOffersAChoice',
BM_KartenSeite50Scrollen='BM_SpeakerCardsPage50Scroll', BM_QRCodeUndVorschauMalen='BM_QRCodeAndPreviewPaint',
BM_OnlineLinkSekundeTon='BM_OnlineLinkSecondOfAudio', predigtspracheDocument='sourceLanguageDocument', numerischesDatumsformat='numericDateFormat',
ABegunTermineIsDueAtOnceAndAFailedPollKeepsTheOld='ABegunEventIsDueAtOnceAndAFailedPollKeepsTheOld',
)
# a whole name carries its Qt/QML forms: fooChanged, onFooChanged, setFoo
for _k, _v in list(N.items()):
    if _k[:1].islower() and _v[:1].islower():
        N.setdefault(_k + 'Changed', _v + 'Changed')
        N.setdefault('on' + cap(_k) + 'Changed', 'on' + cap(_v) + 'Changed')
        N.setdefault('set' + cap(_k), 'set' + cap(_v))
# single words whose word-rule name is a keyword (new, signed, switch, short, delete, for, auto)
N.update(neu='updated', signiert='isSigned', wechsel='switches', kurz='brief', loeschen='remove', eingeschaltet='switchedOn',
 fuer='of', automatik='automaticFill', regie='cueDirector', regieDenker='cueDirectorThinker', regieWanted='cueDirectorWanted',
 VoiceRegieStatus='VoiceDirectorStatus', VoiceRegieCard='VoiceDirectorCard', gelesen='wasRead')
for _k, _v in list(N.items()):
    if _k[:1].islower() and _v[:1].islower():
        N.setdefault(_k + 'Changed', _v + 'Changed')
        N.setdefault('on' + cap(_k) + 'Changed', 'on' + cap(_v) + 'Changed')
        N.setdefault('set' + cap(_k), 'set' + cap(_v))
# regie* members in the cues and lookahead settings mean the cue director
W.update(regie='CueDirector')
N.update(regieTakt='cueDirectorPacing', RegieBench='ControlRoomBench', regieRoutes='controlRoomRoutes')
N.update(VoiceRegie='VoiceDirector', voiceRegie='voiceDirector', addRegieWebSocketRoute='addControlRoomWebSocketRoute')
NT[:] = sorted(((toks(k), v) for k, v in N.items()), key=lambda kv: -len(kv[0]))
W.update(ab='From', denktext='ReasoningText', denk='Reasoning')
# compounds: a whole name inside a longer one (KontoDienste in kontoDiensteOptionen) takes its
# decision; a one-word decision only where it is a concept (Regie alone is the control room, but
# startRegie is the cue director)
_ONE = {'Dienste', 'Ablauf', 'Zentrale', 'Produkt', 'Zustand', 'Sprache', 'Sprachen', 'Sitzung', 'Sprecherkarten',
        'Predigtsprache', 'SystemHinweise', 'Kopplung', 'Verlauf', 'Mitlesen', 'Gliederung'}
def _lower_first(kt, v):
    return [kt[0][:1].lower() + kt[0][1:]] + kt[1:], v[:1].lower() + v[1:]
_nt = []
for _k, _v in N.items():
    _kt = toks(_k)
    if len(_kt) == 1 and _k not in _ONE:
        continue
    _nt.append((_kt, _v))
    if _kt[0][:1].isupper() and not _kt[0].isupper() and len(_kt) > 1:
        _nt.append(_lower_first(_kt, _v))
NT[:] = sorted(_nt, key=lambda kv: -len(kv[0]))

# English names the first rename gave concepts that shared a word with another's old name
# (SessionLog was the recording's log): the classes are renamed, and a new English name with
# those words (SessionLogController, the session's log role) is English already.
_DONE = ("sessionstore", "sessionrecorder", "sessionfolderrecorder", "sessionlog", "ondevicetranslation")
for _k in [k for k in N if k.lower().startswith(_DONE)]:
    del N[_k]
NT[:] = [(kt, v) for kt, v in NT if not "".join(kt).lower().startswith(_DONE)]
