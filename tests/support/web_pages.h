#pragma once
// Pages that stand where a JSON service should answer: a captive portal's
// sign-in (hotel and train networks answer every address with it) and the
// error pages of an nginx in front of the service.
struct WebPage {
    const char* name;
    int status;
    const char* body;
};

inline constexpr WebPage kWebPages[] = {
    {"captive portal", 200,
     "<!DOCTYPE html>\n<html><head><title>Welcome aboard</title></head><body>"
     "<form action=\"/login\" method=\"post\">Sign in to use the Wi-Fi</form></body></html>\n"},
    {"nginx 400", 400,
     "<html>\r\n<head><title>400 Bad Request</title></head>\r\n<body>\r\n<center><h1>400 Bad Request</h1></center>\r\n"
     "<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n"},
    {"nginx 414", 414,
     "<html>\r\n<head><title>414 Request-URI Too Large</title></head>\r\n<body>\r\n<center><h1>414 Request-URI Too "
     "Large</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n"},
};
