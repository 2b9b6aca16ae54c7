/*
 * Clips one region from p1.png and p2.png and converts each to 8-bit gray. It saves the first clip
 * in five formats and both clips as pages of one TIFF.
 */
#include <leptonica/allheaders.h>
int main(void){
  PIX* a=pixRead("p1.png"); PIX* b=pixRead("p2.png");
  BOX* box=boxCreate(60,100,560,110);
  PIX* ca=pixClipRectangle(a,box,NULL); PIX* cb=pixClipRectangle(b,box,NULL);
  PIX* ga=pixConvertTo8(ca,0); PIX* gb=pixConvertTo8(cb,0);
  pixWrite("text.png",ga,IFF_PNG); pixWrite("text.jpg",ga,IFF_JFIF_JPEG); pixWrite("text.bmp",ga,IFF_BMP);
  pixWrite("text.gif",ga,IFF_GIF); pixWrite("text.webp",ga,IFF_WEBP);
  /* Mode w creates the file; mode a appends the second page. */
  pixWriteTiff("two-pages.tif",ga,IFF_TIFF_ZIP,"w"); pixWriteTiff("two-pages.tif",gb,IFF_TIFF_ZIP,"a");
  return 0;}
