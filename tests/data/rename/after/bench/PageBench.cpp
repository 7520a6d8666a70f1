// The page as the window loads it, by its path in the QML module.
const char* cardsPage = "pages/KartenPage.qml";
