#include "core/voice/PronunciationPreview.hpp"

#include <cstdio>

#include "core/text/Regex.hpp"
#include "core/text/Text.hpp"

namespace kelvane {

std::optional<std::string> PronunciationPreviewCache::get(const std::string& id) const
{
    std::lock_guard lock(mutex_);
    auto it = items_.find(id);
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

void PronunciationPreviewCache::put(const std::string& id, std::string data)
{
    std::lock_guard lock(mutex_);
    if (!items_.count(id)) order_.push_back(id);
    items_[id] = std::move(data);
    while (order_.size() > limit_) {
        items_.erase(order_.front());
        order_.erase(order_.begin());
    }
}

std::size_t PronunciationPreviewCache::size() const
{
    std::lock_guard lock(mutex_);
    return items_.size();
}

std::string PronunciationPreviewCache::id(std::string_view voice, std::string_view language, std::string_view text)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    auto feed = [&](std::string_view bytes) {
        for (unsigned char b : bytes) {
            hash ^= b;
            hash *= 0x100000001b3ULL;
        }
    };
    feed(voice);
    feed("\x1F");
    feed(language);
    feed("\x1F");
    feed(text);
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
    return buffer;
}

// clang-format breaks the right-to-left texts differently on every run.
// clang-format off
const std::vector<std::map<std::string, std::string>>& PreviewSamples::sentences()
{
    static const std::vector<std::map<std::string, std::string>> all{
        {{"de",
          "Dreh dich zu deinem Nachbarn und sag Hallo, wenn du die Person noch nicht kennst. Schön, dass du heute "
          "hier bist. Fühl dich ganz wie zu Hause."},
         {"en", "Turn to your neighbour and say hello if you don't know the person yet. It's great that you're here "
                "today. Make yourself at home."},
         {"fa", "به همسایه‌ات رو کن و اگر او را هنوز نمی‌شناسی سلام کن. خوشحالیم که امروز اینجا هستی. "
                "راحت "
                "باش."},
         {"uk",
          "Повернися до сусіда і привітайся, якщо ще не знаєш цю людину. Чудово, що ти сьогодні тут. Почувайся як "
          "вдома."},
         {"ru",
          "Повернись к соседу и поздоровайся, если ты ещё не знаешь этого человека. Здорово, что ты сегодня здесь. "
          "Чувствуй себя как дома."},
         {"ar", "التفت إلى جارك وقل مرحبًا إن لم تكن تعرفه بعد. يسعدنا أنك هنا اليوم. اعتبر المكان بيتك."},
         {"tr", "Yanındakine dön ve onu henüz tanımıyorsan merhaba de. Bugün burada olman çok güzel. Kendini evinde "
                "hisset."},
         {"es",
          "Gírate hacia tu vecino y salúdalo si aún no conoces a esa persona. Qué bueno que estés hoy aquí. Siéntete "
          "como en casa."},
         {"fr",
          "Tourne-toi vers ton voisin et dis bonjour si tu ne connais pas encore cette personne. C'est super que tu "
          "sois là aujourd'hui. Fais comme chez toi."},
         {"pl",
          "Odwróć się do sąsiada i przywitaj się, jeśli jeszcze go nie znasz. Cieszymy się, że jesteś tu dzisiaj. "
          "Czuj się jak w domu."},
         {"te", "మీ పక్కనున్న వారి వైపు తిరిగి, ఇంకా పరిచయం లేకపోతే హలో చెప్పండి. ఈ రోజు మీరు ఇక్కడ ఉండటం ఆనందంగా ఉంది. "
                "ఇది మీ ఇల్లే అనుకోండి."}},
        {{"de", "Wenn du das erste Mal hier bist, dann sage ich dir: herzlich willkommen. Wir freuen uns sehr, dass du "
                "da bist. Nach dem Gottesdienst kannst du gern noch bleiben und Leute kennenlernen."},
         {"en", "If this is your first time here, let me say: a very warm welcome. We are really glad you are here. "
                "After the service, feel free to stay a little longer and meet people."},
         {"fa", "اگر اولین بار است که اینجا هستی، به تو می‌گویم: خیلی خوش آمدی. از بودنت خیلی خوشحالیم. بعد "
                "از "
                "جلسه "
                "می‌توانی بمانی و با دیگران آشنا شوی."},
         {"uk", "Якщо ти тут уперше, то скажу тобі: щиро вітаємо. Ми дуже раді, що ти тут. Після богослужіння можеш "
                "залишитися й познайомитися з людьми."},
         {"ru",
          "Если ты здесь впервые, я скажу тебе: добро пожаловать. Мы очень рады, что ты пришёл. После богослужения "
          "можешь остаться и познакомиться с людьми."},
         {"ar", "إن كانت هذه أول مرة لك هنا، فأقول لك: أهلًا وسهلًا. نحن سعداء جدًا بوجودك. بعد الخدمة يمكنك البقاء "
                "والتعرف على الناس."},
         {"tr",
          "Buraya ilk kez geldiysen sana şunu söyleyeyim: hoş geldin. Burada olmana çok seviniyoruz. Ayinden sonra "
          "kalıp insanlarla tanışabilirsin."},
         {"es",
          "Si es tu primera vez aquí, te digo: bienvenido de corazón. Nos alegra mucho que estés aquí. Después del "
          "culto puedes quedarte y conocer gente."},
         {"fr", "Si c'est ta première fois ici, je te dis : sois le bienvenu. Nous sommes très heureux que tu sois là. "
                "Après le culte, tu peux rester et faire connaissance."},
         {"pl", "Jeśli jesteś tu pierwszy raz, mówię ci: serdecznie witamy. Bardzo się cieszymy, że jesteś. Po "
                "nabożeństwie możesz zostać i poznać ludzi."},
         {"te", "మీరు ఇక్కడికి మొదటిసారి వచ్చినట్లయితే, మీకు హృదయపూర్వక స్వాగతం. మీరు ఇక్కడ ఉన్నందుకు మాకు చాలా సంతోషం. "
                "ఆరాధన తర్వాత ఉండి అందరినీ కలవండి."}},
        {{"de",
          "Im Anschluss an den Gottesdienst feiern wir zusammen, und du bist herzlich eingeladen. Bring gern deine "
          "Familie und Freunde mit. Das wird bestimmt eine schöne Zeit zusammen."},
         {"en",
          "After the service we celebrate together, and you are warmly invited. Feel free to bring your family and "
          "friends. It's going to be a great time together."},
         {"fa", "بعد از جلسه با هم جشن می‌گیریم و تو صمیمانه دعوت هستی. خانواده و دوستانت را هم بیاور. حتماً "
                "اوقات "
                "خوبی "
                "خواهیم داشت."},
         {"uk",
          "Після богослужіння ми святкуємо разом, і ти щиро запрошений. Приводь родину й друзів. Це буде чудовий час "
          "разом."},
         {"ru", "После богослужения мы празднуем вместе, и ты сердечно приглашён. Приводи семью и друзей. Это будет "
                "прекрасное время вместе."},
         {"ar", "بعد الخدمة نحتفل معًا، وأنت مدعو بكل محبة. أحضر عائلتك وأصدقاءك. سيكون وقتًا جميلًا معًا."},
         {"tr", "Ayinden sonra birlikte kutlama yapıyoruz ve sen de içtenlikle davetlisin. Aileni ve arkadaşlarını da "
                "getir. Birlikte güzel bir zaman olacak."},
         {"es",
          "Después del culto celebramos juntos, y estás invitado de corazón. Trae a tu familia y a tus amigos. Será "
          "un tiempo precioso juntos."},
         {"fr",
          "Après le culte, nous faisons la fête ensemble, et tu es chaleureusement invité. Amène ta famille et tes "
          "amis. Ce sera un beau moment ensemble."},
         {"pl", "Po nabożeństwie świętujemy razem i jesteś serdecznie zaproszony. Przyprowadź rodzinę i przyjaciół. To "
                "będzie wspaniały wspólny czas."},
         {"te", "ఆరాధన తర్వాత మనం కలిసి వేడుక చేసుకుంటాం, మీకు హృదయపూర్వక ఆహ్వానం. మీ కుటుంబాన్ని, స్నేహితులను తీసుకురండి. "
                "కలిసి మంచి సమయం గడుపుదాం."}},
        {{"de", "Wir haben Drinks und Essen, der Eintritt ist frei, und es gibt viel Programm für die Kinder. Komm "
                "einfach vorbei, auch wenn du nur kurz Zeit hast."},
         {"en",
          "We have drinks and food, entry is free, and there is lots going on for the kids. Just drop by, even if "
          "you only have a little time."},
         {"fa", "نوشیدنی و غذا داریم، ورود رایگان است و برای بچه‌ها برنامه‌های زیادی هست. حتی اگر کمی وقت داری، "
                "سر "
                "بزن."},
         {"uk", "У нас є напої та їжа, вхід вільний, і багато програм для дітей. Просто заходь, навіть якщо маєш мало "
                "часу."},
         {"ru", "У нас есть напитки и еда, вход свободный, и много программ для детей. Просто заходи, даже если у тебя "
                "мало времени."},
         {"ar", "لدينا مشروبات وطعام، والدخول مجاني، وهناك برامج كثيرة للأطفال. تعال ولو كان لديك وقت قصير."},
         {"tr", "İçecek ve yemek var, giriş ücretsiz ve çocuklar için çok etkinlik var. Az vaktin olsa bile uğra."},
         {"es",
          "Tenemos bebidas y comida, la entrada es gratis y hay mucho programa para los niños. Pásate, aunque solo "
          "tengas un rato."},
         {"fr",
          "Il y a des boissons et à manger, l'entrée est gratuite et il y a beaucoup d'animations pour les enfants. "
          "Passe, même si tu n'as qu'un peu de temps."},
         {"pl",
          "Mamy napoje i jedzenie, wstęp jest wolny, a dla dzieci jest mnóstwo atrakcji. Wpadnij, nawet jeśli masz "
          "tylko chwilę."},
         {"te", "పానీయాలు, ఆహారం ఉన్నాయి, ప్రవేశం ఉచితం, పిల్లల కోసం చాలా కార్యక్రమాలు ఉన్నాయి. కొంచెం సమయం ఉన్నా రండి."}},
        {{"de",
          "Der Gottesdienst findet ganz normal um elf Uhr statt, danach feiern wir unser Sommerfest. Wir brauchen "
          "noch ein paar Helfer beim Aufbau. Wenn du Lust hast, melde dich einfach am Infotisch."},
         {"en",
          "The service takes place as usual at eleven o'clock, and afterwards we celebrate our summer festival. We "
          "still need a few helpers to set up. If you'd like to help, just let us know at the info desk."},
         {"fa", "جلسه مثل همیشه ساعت یازده برگزار می‌شود و بعد جشن تابستانی داریم. هنوز چند نفر برای "
                "آماده‌سازی "
                "لازم "
                "داریم. اگر دوست داری، به میز اطلاعات خبر بده."},
         {"uk", "Богослужіння відбудеться як завжди об одинадцятій, а потім ми святкуємо літнє свято. Нам ще потрібні "
                "помічники. Якщо хочеш, звернися до інформаційного столу."},
         {"ru",
          "Богослужение пройдёт как обычно в одиннадцать часов, а потом мы празднуем летний праздник. Нам ещё нужны "
          "помощники. Если хочешь, подойди к информационному столу."},
         {"ar",
          "تُقام الخدمة كالمعتاد في الساعة الحادية عشرة، وبعدها نحتفل بعيد الصيف. ما زلنا نحتاج إلى بعض المساعدين. "
          "إن أحببت، أخبرنا عند مكتب الاستعلامات."},
         {"tr",
          "Ayin her zamanki gibi saat on birde, ardından yaz şenliğimizi kutluyoruz. Kurulum için birkaç gönüllüye "
          "daha ihtiyacımız var. İstersen danışma masasına uğra."},
         {"es", "El culto es como siempre a las once, y después celebramos nuestra fiesta de verano. Aún necesitamos "
                "algunos ayudantes para montar. Si te apetece, avísanos en la mesa de información."},
         {"fr",
          "Le culte a lieu comme d'habitude à onze heures, puis nous fêtons notre fête d'été. Il nous faut encore "
          "quelques bénévoles pour l'installation. Si tu veux aider, passe à l'accueil."},
         {"pl", "Nabożeństwo odbędzie się jak zwykle o jedenastej, a potem świętujemy nasz letni festyn. Potrzebujemy "
                "jeszcze kilku pomocników. Jeśli chcesz, zgłoś się przy punkcie informacyjnym."},
         {"te", "ఆరాధన ఎప్పటిలాగే పదకొండు గంటలకు జరుగుతుంది, తర్వాత వేసవి పండుగ జరుపుకుంటాం. ఏర్పాట్లకు ఇంకా కొంతమంది "
                "సహాయకులు కావాలి. మీకు ఇష్టమైతే సమాచార బల్ల వద్ద చెప్పండి."}},
        {{"de",
          "Mir ist gar nicht aufgefallen, wie dreckig das Auto eigentlich vorher war. Erst als es sauber war, habe "
          "ich den Unterschied gesehen. Und genau so ist es manchmal auch mit unserem Herzen."},
         {"en", "I hadn't even noticed how dirty the car actually was before. Only when it was clean did I see the "
                "difference. And sometimes it's exactly the same with our hearts."},
         {"fa", "اصلاً متوجه نشده بودم ماشین قبلاً چقدر کثیف بود. فقط وقتی تمیز شد تفاوت را دیدم. و گاهی با دل ما هم "
                "دقیقاً همین‌طور است."},
         {"uk", "Я навіть не помітив, наскільки брудною була машина. Лише коли вона стала чистою, я побачив різницю. І "
                "часом так само буває з нашим серцем."},
         {"ru", "Я даже не заметил, насколько грязной была машина. Только когда она стала чистой, я увидел разницу. И "
                "иногда точно так же бывает с нашим сердцем."},
         {"ar", "لم ألاحظ أبدًا كم كانت السيارة متسخة من قبل. فقط عندما صارت نظيفة رأيت الفرق. وأحيانًا يكون الأمر نفسه "
                "مع قلوبنا."},
         {"tr", "Arabanın önceden ne kadar kirli olduğunu hiç fark etmemiştim. Ancak temizlenince farkı gördüm. Bazen "
                "kalbimizle de tam olarak böyledir."},
         {"es", "Ni me había dado cuenta de lo sucio que estaba el coche antes. Solo cuando estuvo limpio vi la "
                "diferencia. Y a veces pasa exactamente lo mismo con nuestro corazón."},
         {"fr",
          "Je n'avais même pas remarqué à quel point la voiture était sale avant. C'est seulement une fois propre "
          "que j'ai vu la différence. Et parfois, c'est exactement pareil avec notre cœur."},
         {"pl",
          "Nawet nie zauważyłem, jak brudny był wcześniej samochód. Dopiero gdy był czysty, zobaczyłem różnicę. I "
          "czasem dokładnie tak samo jest z naszym sercem."},
         {"te", "కారు ఇంతకు ముందు ఎంత మురికిగా ఉందో నేను గమనించనే లేదు. శుభ్రమైన తర్వాతే తేడా కనిపించింది. కొన్నిసార్లు మన "
                "హృదయం విషయంలో కూడా అంతే."}},
        {{"de", "Ich will dich ermutigen, dein Herz aufzumachen für das, was Gott heute für dich hat. Du musst nicht "
                "alles verstehen. Mach einfach den ersten Schritt."},
         {"en",
          "I want to encourage you to open your heart to what God has for you today. You don't have to understand "
          "everything. Just take the first step."},
         {"fa", "می‌خواهم تشویقت کنم دلت را برای آنچه خدا امروز برایت دارد باز کنی. لازم نیست همه چیز را بفهمی. "
                "فقط "
                "قدم "
                "اول را بردار."},
         {"uk",
          "Я хочу підбадьорити тебе відкрити серце для того, що Бог має для тебе сьогодні. Не треба все розуміти. "
          "Просто зроби перший крок."},
         {"ru", "Я хочу ободрить тебя открыть сердце для того, что Бог приготовил для тебя сегодня. Не нужно понимать "
                "всё. Просто сделай первый шаг."},
         {"ar", "أريد أن أشجعك على أن تفتح قلبك لما يحمله الله لك اليوم. لست مضطرًا أن تفهم كل شيء. فقط اخطُ الخطوة "
                "الأولى."},
         {"tr", "Tanrı'nın bugün senin için hazırladığına kalbini açman için seni cesaretlendirmek istiyorum. Her şeyi "
                "anlaman gerekmiyor. Sadece ilk adımı at."},
         {"es",
          "Quiero animarte a abrir tu corazón a lo que Dios tiene hoy para ti. No tienes que entenderlo todo. Solo "
          "da el primer paso."},
         {"fr",
          "Je veux t'encourager à ouvrir ton cœur à ce que Dieu a pour toi aujourd'hui. Tu n'as pas besoin de tout "
          "comprendre. Fais simplement le premier pas."},
         {"pl", "Chcę cię zachęcić, abyś otworzył serce na to, co Bóg ma dziś dla ciebie. Nie musisz wszystkiego "
                "rozumieć. Po prostu zrób pierwszy krok."},
         {"te", "దేవుడు ఈ రోజు మీ కోసం సిద్ధం చేసిన దానికి మీ హృదయాన్ని తెరవమని ప్రోత్సహిస్తున్నాను. అన్నీ అర్థం చేసుకోవాల్సిన "
                "అవసరం లేదు. మొదటి అడుగు వేయండి."}},
        {{"de",
          "Manchmal denken wir: Kann Gott überhaupt etwas in meinem Leben verändern? Ich glaube: ja. Er hat schon "
          "so viele Leben verändert, und er tut es auch bei dir."},
         {"en",
          "Sometimes we think: can God really change anything in my life? I believe he can. He has already changed "
          "so many lives, and he will do it for you too."},
         {"fa", "گاهی فکر می‌کنیم: آیا خدا اصلاً می‌تواند چیزی را در زندگی من تغییر دهد؟ من باور دارم: بله. "
                "او "
                "تاکنون "
                "زندگی‌های زیادی را تغییر داده و برای تو هم این کار را "
                "می‌کند."},
         {"uk", "Іноді ми думаємо: чи може Бог узагалі щось змінити в моєму житті? Я вірю: так. Він уже змінив стільки "
                "життів і зробить це й для тебе."},
         {"ru",
          "Иногда мы думаем: может ли Бог вообще что-то изменить в моей жизни? Я верю: да. Он уже изменил так много "
          "жизней и сделает это и для тебя."},
         {"ar", "أحيانًا نفكر: هل يستطيع الله حقًا أن يغيّر شيئًا في حياتي؟ أنا أؤمن: نعم. لقد غيّر حياة كثيرين، وسيفعل "
                "ذلك معك أيضًا."},
         {"tr", "Bazen şöyle düşünürüz: Tanrı hayatımda gerçekten bir şey değiştirebilir mi? Ben inanıyorum: evet. O "
                "şimdiden nice hayatı değiştirdi ve seninkini de değiştirecek."},
         {"es",
          "A veces pensamos: ¿puede Dios cambiar algo en mi vida? Yo creo que sí. Ya ha cambiado muchísimas vidas, y "
          "también lo hará contigo."},
         {"fr",
          "Parfois nous pensons : Dieu peut-il vraiment changer quelque chose dans ma vie ? Je crois que oui. Il a "
          "déjà changé tant de vies, et il le fera aussi pour toi."},
         {"pl", "Czasem myślimy: czy Bóg w ogóle może coś zmienić w moim życiu? Wierzę, że tak. Zmienił już tak wiele "
                "żyć i zrobi to także u ciebie."},
         {"te", "కొన్నిసార్లు మనం అనుకుంటాం: దేవుడు నా జీవితంలో ఏమైనా మార్చగలడా? నేను నమ్ముతున్నాను: అవును. ఆయన ఇప్పటికే "
                "ఎన్నో జీవితాలను మార్చాడు, మీ జీవితాన్నీ మారుస్తాడు."}},
        {{"de", "Heiliger Geist, ich danke dir, dass wir hier in deiner Gegenwart stehen dürfen. Danke, dass du jeden "
                "kennst, der heute hier ist. Berühre uns neu."},
         {"en",
          "Holy Spirit, thank you that we may stand here in your presence. Thank you that you know everyone who is "
          "here today. Touch us anew."},
         {"fa", "روح‌القدس، از تو سپاسگزارم که می‌توانیم اینجا در حضور تو بایستیم. متشکرم که هر کسی را که "
                "امروز "
                "اینجاست "
                "می‌شناسی. ما را دوباره لمس کن."},
         {"uk", "Святий Дух, дякую Тобі, що ми можемо стояти тут у Твоїй присутності. Дякую, що Ти знаєш кожного, хто "
                "сьогодні тут. Торкнися нас знову."},
         {"ru",
          "Святой Дух, благодарю Тебя, что мы можем стоять здесь в Твоём присутствии. Спасибо, что Ты знаешь каждого, "
          "кто сегодня здесь. Прикоснись к нам снова."},
         {"ar", "أيها الروح القدس، أشكرك لأننا نقف هنا في حضرتك. شكرًا لأنك تعرف كل من هو هنا اليوم. المسنا من جديد."},
         {"tr",
          "Kutsal Ruh, burada senin huzurunda durabildiğimiz için sana teşekkür ederim. Bugün burada olan herkesi "
          "tanıdığın için teşekkürler. Bize yeniden dokun."},
         {"es",
          "Espíritu Santo, te doy gracias porque podemos estar aquí en tu presencia. Gracias porque conoces a cada "
          "uno de los que están hoy aquí. Tócanos de nuevo."},
         {"fr",
          "Saint-Esprit, je te remercie de pouvoir nous tenir ici en ta présence. Merci de connaître chacun de ceux "
          "qui sont là aujourd'hui. Touche-nous à nouveau."},
         {"pl",
          "Duchu Święty, dziękuję Ci, że możemy tu stać w Twojej obecności. Dziękuję, że znasz każdego, kto jest tu "
          "dzisiaj. Dotknij nas na nowo."},
         {"te", "పరిశుద్ధాత్మా, నీ సన్నిధిలో ఇక్కడ నిలబడగలుగుతున్నందుకు నీకు కృతజ్ఞతలు. ఈ రోజు ఇక్కడ ఉన్న ప్రతి ఒక్కరినీ "
                "నీవు ఎరుగుదువు, కృతజ్ఞతలు. మమ్మల్ని మళ్లీ తాకు."}},
        {{"de",
          "Nicht nur am Sonntagmorgen, sondern mit jeder Phase unseres Lebens wollen wir dir die Ehre geben. Danke "
          "für deine Treue, Woche für Woche. Amen."},
         {"en",
          "Not only on Sunday morning, but with every season of our lives we want to give you the glory. Thank you "
          "for your faithfulness, week after week. Amen."},
         {"fa", "نه فقط صبح یکشنبه، بلکه در هر مرحله از زندگی‌مان می‌خواهیم تو را جلال دهیم. برای "
                "وفاداری‌ات، "
                "هفته به "
                "هفته، متشکریم. آمین."},
         {"uk", "Не лише в неділю зранку, а в кожному періоді нашого життя ми хочемо віддавати Тобі славу. Дякуємо за "
                "Твою вірність тиждень за тижнем. Амінь."},
         {"ru",
          "Не только в воскресное утро, но в каждом периоде нашей жизни мы хотим прославлять Тебя. Спасибо за Твою "
          "верность, неделя за неделей. Аминь."},
         {"ar", "ليس فقط صباح الأحد، بل في كل مرحلة من حياتنا نريد أن نمجّدك. شكرًا لأمانتك أسبوعًا بعد أسبوع. آمين."},
         {"tr", "Sadece pazar sabahı değil, hayatımızın her döneminde seni yüceltmek istiyoruz. Haftadan haftaya "
                "sadakatin için teşekkürler. Amin."},
         {"es",
          "No solo el domingo por la mañana, sino en cada etapa de nuestra vida queremos darte la gloria. Gracias "
          "por tu fidelidad, semana tras semana. Amén."},
         {"fr",
          "Pas seulement le dimanche matin, mais à chaque saison de notre vie, nous voulons te rendre gloire. Merci "
          "pour ta fidélité, semaine après semaine. Amen."},
         {"pl",
          "Nie tylko w niedzielny poranek, ale w każdym okresie naszego życia chcemy oddawać Ci chwałę. Dziękujemy "
          "za Twoją wierność, tydzień po tygodniu. Amen."},
         {"te", "ఆదివారం ఉదయం మాత్రమే కాదు, మా జీవితంలోని ప్రతి దశలో నీకు మహిమ చెల్లించాలనుకుంటున్నాం. వారం వారం నీ "
                "నమ్మకత్వానికి కృతజ్ఞతలు. ఆమేన్."}},
    };
    return all;
}
// clang-format on

const std::set<std::string>& PreviewSamples::languages()
{
    static const std::set<std::string> codes = [] {
        std::set<std::string> out;
        for (const auto& [code, text] : sentences().front()) out.insert(code);
        return out;
    }();
    return codes;
}

std::pair<std::string, bool> PreviewSamples::text(std::size_t index, const std::string& language)
{
    const auto& entry = sentences().at(index % sentences().size());
    auto it = entry.find(language);
    if (it != entry.end()) return {it->second, false};
    return {entry.at("en"), true};
}

std::size_t PreviewSamples::randomIndex(std::optional<std::int64_t> avoid, const std::function<std::uint64_t()>& next)
{
    const std::size_t count = sentences().size();
    const std::size_t r = static_cast<std::size_t>(next() % count);
    if (!avoid || count <= 1 || static_cast<std::int64_t>(r) != *avoid) return r;
    const auto a = static_cast<std::size_t>(*avoid);
    return (a + 1 + static_cast<std::size_t>(next() % (count - 1))) % count;
}

const std::map<std::string, std::string>& PronunciationSentences::byLanguage()
{
    static const std::map<std::string, std::string> templates{
        {"en", "Pastor {word} is speaking today."},
        {"de", "Heute predigt Pastor {word}."},
        {"fa", "امروز کشیش {word} صحبت می\u200Cکند."},
        {"uk", "Сьогодні говорить пастор {word}."},
        {"ru", "Сегодня говорит пастор {word}."},
        {"ar", "اليوم يتحدث القس {word}."},
        {"tr", "Bugün Pastör {word} konuşuyor."},
        {"es", "Hoy habla el pastor {word}."},
        {"fr", "Aujourd'hui, le pasteur {word} prend la parole."},
        {"pl", "Dziś przemawia pastor {word}."},
        {"te", "ఈ రోజు పాస్టర్ {word} మాట్లాడుతున్నారు."},
    };
    return templates;
}

std::string PronunciationSentences::standard(const std::string& language)
{
    auto it = byLanguage().find(language);
    return it != byLanguage().end() ? it->second : byLanguage().at("en");
}

std::string PronunciationSentences::compose(std::optional<std::string> sentence, const std::string& spoken,
                                            const std::string& language, const Pronunciation::List& list)
{
    static const text::Regex blanks("\\s+");
    std::string s(text::trim(blanks.replaceAll(sentence.value_or(""), " ")));
    if (s.empty()) s = standard(language);
    s = std::string(text::prefixGraphemes(s, 160));
    if (s.find(placeholder) == std::string::npos) s += " {word}";
    std::string out;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = s.find(placeholder, from);
        out += Pronunciation::apply(std::string_view(s).substr(from, at - from), list);
        if (at == std::string::npos) break;
        out += spoken;
        from = at + placeholder.size();
    }
    return out;
}

} // namespace kelvane
