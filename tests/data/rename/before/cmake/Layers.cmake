# The include layers, lowest first.
set(KELVANE_LAYERS_TREE core app)
set(KELVANE_LAYERS_CORE
    util
    ablauf+text)
