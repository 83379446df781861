// bench_minimal_window URL [--mpv]: one libcurl GET of URL, then a plain window titled
// "bench-minimal" is shown. With --mpv a libmpv handle is started too, as a player would.
#include <QApplication>
#include <QLabel>

#include <curl/curl.h>
#include <mpv/client.h>

#include <clocale>
#include <cstring>
#include <string>

static size_t append(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* player = nullptr;
    if (argc > 2 && std::strcmp(argv[2], "--mpv") == 0) {
        player = mpv_create();
        mpv_set_option_string(player, "vid", "no");
        mpv_set_option_string(player, "audio-fallback-to-null", "yes");
        mpv_initialize(player);
    }
    std::string body;
    if (argc > 1) {
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, argv[1]);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
    }
    QLabel window(QString::number(body.size()));
    window.setWindowTitle(QStringLiteral("bench-minimal"));
    window.resize(749, 476);
    window.show();
    const int status = QApplication::exec();
    if (player)
        mpv_terminate_destroy(player);
    return status;
}
