struct Widget {
    int size = 0;
};
