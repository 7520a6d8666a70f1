// kelvane-model-check FILE: loads a GGUF model as the translator would and exits 0 when it
// loads. It exists to die in the program's place: llama.cpp's loader aborts on header values it
// cannot take, so the program asks this process first (LlamaModel).

#include <llama.h>

namespace {
void quiet(lm_ggml_log_level, const char*, void*) {}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    llama_log_set(&quiet, nullptr);
    llama_backend_init();
    auto params = llama_model_default_params();
    llama_model* model = llama_model_load_from_file(argv[1], params);
    if (!model) return 1;
    llama_model_free(model);
    llama_backend_free();
    return 0;
}
