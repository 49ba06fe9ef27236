// The drop zone: files dragged onto it, or chosen with its button, are added
// to the file list. A file dropped anywhere else on the page is ignored
// rather than opened by the browser, which would leave the page.

export function setupDropzone({ zone, input, button, accepts, onFiles }) {
  const take = (files) => {
    if (files.length > 0 && accepts()) {
      onFiles([...files]);
    }
  };
  button.addEventListener("click", () => input.click());
  zone.addEventListener("click", (event) => {
    if (event.target === zone || event.target.tagName === "P") {
      input.click();
    }
  });
  input.addEventListener("change", () => {
    take(input.files);
    input.value = "";
  });

  let depth = 0;
  zone.addEventListener("dragenter", () => {
    depth += 1;
    zone.classList.add("dropzone-active");
  });
  zone.addEventListener("dragleave", () => {
    depth -= 1;
    if (depth === 0) {
      zone.classList.remove("dropzone-active");
    }
  });
  zone.addEventListener("drop", (event) => {
    depth = 0;
    zone.classList.remove("dropzone-active");
    take(event.dataTransfer.files);
  });
  window.addEventListener("dragover", (event) => event.preventDefault());
  window.addEventListener("drop", (event) => event.preventDefault());
}
