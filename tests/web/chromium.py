"""Headless Chromium (Debian's chromium and chromium-driver) through
python3-selenium, for the web page's tests."""

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def chromium(width=900, height=700, device_pixel_ratio=1):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", f"--window-size={width},{height}",
                     f"--force-device-scale-factor={device_pixel_ratio}"]:
        options.add_argument(argument)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
